/*
 * Finds the handler for a request by comparing path segments. A pattern is split at "/" when its
 * route is added, and a request's path is split the same way, so matching walks two lists side by
 * side. Dispatch tries the routes in the order they were added and runs the first one that fits in
 * both path and method. The segments under "{}" travel to the handler in the request context.
 */
#include "net/router.h"

#include <boost/algorithm/string/split.hpp>
#include <boost/url/pct_string_view.hpp>

#include "core/text.h"

namespace tolvani {
namespace {

// Empty segments are kept: "/v1/rpc/{}" gives "", "v1", "rpc" and "{}". A trailing slash therefore
// adds a fifth, empty segment, and such a path no longer fits this pattern.
std::vector<std::string> split_path(std::string_view path) {
    std::vector<std::string> segments;
    boost::algorithm::split(segments, path, [](char c) { return c == '/'; });
    return segments;
}

// A segment matched by "{}" as handlers take it: percent-decoded, and clean text.
std::string path_parameter(std::string_view segment) {
    // Decoding comes after the split, so an encoded slash (%2F) stays inside its parameter. A
    // malformed escape such as "%zz" gives an error result here.
    boost::system::result<boost::urls::pct_string_view> encoded = boost::urls::make_pct_string_view(segment);
    std::string decoded = encoded ? encoded->decode() : std::string();
    if (!encoded || !is_clean_text(decoded)) {
        throw ApiError(StatusCode::kInvalidArgument, "Die Adresse der Anfrage ist ungültig.");
    }
    return decoded;
}

// Fills `parameters` with the segments matched by "{}"; false when the path does not match.
bool matches(const std::vector<std::string>& pattern, const std::vector<std::string>& path,
             std::vector<std::string>& parameters) {
    if (pattern.size() != path.size()) {
        return false;
    }
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != "{}" && pattern[i] != path[i]) {
            return false;
        }
    }
    // Parameters are decoded only once the whole pattern fits; a bad escape in a path meant for
    // another route cannot throw here.
    parameters.clear();
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == "{}") {
            parameters.push_back(path_parameter(path[i]));
        }
    }
    return true;
}

}  // namespace

void Routes::add(http::verb method, std::string pattern, RouteHandler handler) {
    // Must run before the pattern is moved into the route.
    std::vector<std::string> segments = split_path(pattern);
    routes_.push_back({method, std::move(pattern), std::move(segments), std::move(handler)});
}

boost::asio::awaitable<Response> Router::dispatch(RequestContext& context) const {
    std::string_view target = context.request.target();
    std::vector<std::string> path = split_path(target.substr(0, target.find('?')));

    bool path_known = false;
    for (std::size_t index = 0; index < routes_.size(); ++index) {
        const Routes::Route& route = routes_[index];
        if (!matches(route.segments, path, context.path_parameters)) {
            continue;
        }
        // With another method the search goes on, since a later route may share the path; its
        // match replaces the parameters.
        if (route.method == context.request.method()) {
            context.route = index;
            co_return co_await route.handler(context);
        }
        path_known = true;
    }
    if (path_known) {
        throw ApiError(StatusCode::kUnimplemented, "Diese Anfrage wird hier nicht unterstützt.");
    }
    throw ApiError(StatusCode::kNotFound, "Diese Adresse gibt es auf dem Server nicht.");
}

std::vector<std::pair<std::string, std::string>> Router::route_names() const {
    std::vector<std::pair<std::string, std::string>> names;
    for (const Routes::Route& route : routes_) {
        names.emplace_back(std::string(http::to_string(route.method)), route.pattern);
    }
    return names;
}

}  // namespace tolvani
