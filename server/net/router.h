#pragma once

#include <boost/asio/awaitable.hpp>
#include <functional>
#include <string>
#include <vector>

#include "net/http.h"

namespace tolvani {

// Maps method and path to a handler. A pattern is a path whose "{}" segments match any one segment.
class Router {
  public:
    using Handler = std::function<boost::asio::awaitable<Response>(RequestContext&)>;

    void add(http::verb method, std::string pattern, Handler handler);

    // Answers the request; an unknown path gives 5, a known path with another method 12.
    boost::asio::awaitable<Response> dispatch(RequestContext& context) const;

  private:
    struct Route {
        http::verb method;
        std::vector<std::string> segments;
        Handler handler;
    };

    std::vector<Route> routes_;
};

}  // namespace tolvani
