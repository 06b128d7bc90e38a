#pragma once

#include <boost/asio/awaitable.hpp>
#include <functional>
#include <string>
#include <vector>

#include "net/http.h"

namespace tolvani {

using RouteHandler = std::function<boost::asio::awaitable<Response>(RequestContext&)>;

// The routes being put together before the server starts. A pattern is a path whose "{}" segments
// match any one segment.
class Routes {
  public:
    void add(http::verb method, std::string pattern, RouteHandler handler);

  private:
    friend class Router;
    struct Route {
        http::verb method;
        std::string pattern;
        std::vector<std::string> segments;
        RouteHandler handler;
    };
    std::vector<Route> routes_;
};

// Maps method and path to a handler. Built once from the finished routes: running handlers live in a
// table that nothing can add to or move.
class Router {
  public:
    explicit Router(Routes routes) : routes_(std::move(routes.routes_)) {}

    // Answers the request; an unknown path gives 5, a known path with another method 12. Sets
    // context.route to the index of the route that answers.
    boost::asio::awaitable<Response> dispatch(RequestContext& context) const;

    // Method and pattern of each route, by index.
    std::vector<std::pair<std::string, std::string>> route_names() const;

  private:
    const std::vector<Routes::Route> routes_;
};

}  // namespace tolvani
