#pragma once

#include <boost/beast/http.hpp>
#include <boost/json.hpp>
#include <memory>
#include <string>
#include <vector>

#include "core/status.h"

namespace tolvani {

namespace http = boost::beast::http;
using Request = http::request<http::string_body>;
using Response = http::response<http::string_body>;

// A request as a handler sees it.
struct RequestContext {
    const Request& request;
    std::string client_address;
    std::vector<std::string> path_parameters;  // the parts of the path that matched "{}"
    std::shared_ptr<void> held;                // what the request holds until it is answered
    // The index of the route that answers in the router's table; kNoRoute while none matched.
    static constexpr std::size_t kNoRoute = static_cast<std::size_t>(-1);
    std::size_t route = kNoRoute;
    std::string user_id;  // the signed-in user, once the session is found live

    // The values of a query parameter given (possibly several times) as name=value.
    std::vector<std::string> query_values(std::string_view name) const;
    // The body as a JSON object; an empty body counts as {}.
    boost::json::object json_body() const;
};

Response json_response(const Request& request, http::status status, const boost::json::value& body);
Response error_response(const Request& request, const ApiError& error);

}  // namespace tolvani
