/*
 * Runs remote calls by id behind a single HTTP route. The route authenticates the caller at the
 * cost of the named call, takes the payload text out of the JSON body and hands both to the
 * registry, which parses the text, awaits the handler and serializes its answer. The route keeps
 * references to the registry and the authenticator, so both must outlive the routes.
 */
#include "net/rpc_registry.h"

#include <stdexcept>

#include "core/json.h"
#include "core/status.h"

namespace tolvani {

void RpcCalls::add(std::string id, RpcHandler handler, Cost cost) {
    // A duplicate id leaves the first handler in place and throws.
    if (!calls_.emplace(std::move(id), Call{std::move(handler), cost}).second) {
        throw std::logic_error("remote call registered twice");
    }
}

std::vector<std::string> RpcRegistry::ids() const {
    std::vector<std::string> ids;
    for (const auto& [id, call] : calls_) {
        ids.push_back(id);
    }
    return ids;
}

Cost RpcRegistry::cost_of(std::string_view id) const {
    auto call = calls_.find(id);
    return call == calls_.end() ? Cost::kRead : call->second.cost;
}

boost::asio::awaitable<std::string> RpcRegistry::call(const std::string& id, const Caller& caller,
                                                      std::string_view payload_text) const {
    auto call = calls_.find(id);
    if (call == calls_.end()) {
        throw ApiError(StatusCode::kNotFound, "Diese Funktion gibt es auf dem Server nicht.");
    }
    // An empty text counts as an empty object, so handlers receive an object in either case.
    boost::json::object payload = json::parse_object(payload_text.empty() ? "{}" : payload_text);
    boost::json::value answer = co_await call->second.handler(caller, std::move(payload));
    co_return answer.is_null() ? std::string() : boost::json::serialize(answer);
}

void add_rpc_route(Routes& routes, const RpcRegistry& registry, Authenticator& authenticator) {
    routes.add(http::verb::post, kRpcRoutePattern,
               [&registry, &authenticator](RequestContext& context) -> boost::asio::awaitable<Response> {
                   // Authentication comes before the body is parsed and before the id is checked:
                   // an unknown id is charged as a read here and refused later by the registry.
                   // Index 0 exists because the pattern has one "{}".
                   Caller caller = co_await authenticator.authenticate(
                       context, registry.cost_of(context.path_parameters.at(0)));
                   boost::json::object body = context.json_body();
                   // The payload is JSON text inside a JSON string, so it is parsed a second time
                   // in the registry. A missing one becomes "{}".
                   std::string payload = json::optional_string(body, "payload").value_or("{}");
                   std::string answer =
                       co_await registry.call(context.path_parameters.at(0), caller, payload);
                   co_return json_response(context.request, http::status::ok,
                                           boost::json::object{{"payload", answer}});
               });
}

}  // namespace tolvani
