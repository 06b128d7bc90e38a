/*
 * Maps the friend endpoints under /v1/friends to FriendService calls. Each handler authenticates
 * first, which yields the user id acted for, then waits for the service and answers with JSON;
 * errors are left to propagate as exceptions. The handlers hold references to the service and the
 * authenticator, so both must outlive the routes.
 */
#include "core/json.h"
#include "net/credentials.h"
#include "social/social_routes.h"
#include "social/user_json.h"

namespace tolvani {
namespace asio = boost::asio;
namespace bj = boost::json;

namespace {

std::vector<std::string> optional_string_list(const bj::object& body, std::string_view key) {
    // A missing key and an explicit null both give an empty list; anything else must pass
    // required_string_list. A body of {"ids": ["a"]} thus names one id and no usernames, and a
    // body with neither key reaches FriendService, which refuses zero targets.
    const bj::value* value = body.if_contains(key);
    return value && !value->is_null() ? json::required_string_list(body, key) : std::vector<std::string>();
}

UserTargets targets_of(const bj::object& body) {
    return {optional_string_list(body, "ids"), optional_string_list(body, "usernames")};
}

Response ok(const RequestContext& context, const bj::value& body) {
    return json_response(context.request, http::status::ok, body);
}

}  // namespace

void add_friend_routes(Routes& routes, FriendService& friends, Authenticator& authenticator) {
    routes.add(http::verb::get, "/v1/friends",
               [&friends, &authenticator](RequestContext& context) -> asio::awaitable<Response> {
                   Caller caller = co_await authenticator.authenticate(context, Cost::kCostlyRead);
                   std::vector<FriendEntry> listed = co_await friends.list(caller.user_id);
                   bj::array entries;
                   for (const FriendEntry& entry : listed) {
                       // The state goes out as the enum's number, so renumbering FriendState would
                       // change what clients read.
                       entries.push_back(bj::object{{"user", user_json(entry.user, entry.online)},
                                                    {"state", static_cast<int>(entry.state)}});
                   }
                   co_return ok(context, bj::object{{"friends", std::move(entries)}});
               });

    routes.add(http::verb::post, "/v1/friends",
               [&friends, &authenticator](RequestContext& context) -> asio::awaitable<Response> {
                   Caller caller = co_await authenticator.authenticate(context, Cost::kWrite);
                   co_await friends.add(caller.user_id, targets_of(context.json_body()));
                   co_return ok(context, bj::object());
               });

    routes.add(http::verb::delete_, "/v1/friends",
               [&friends, &authenticator](RequestContext& context) -> asio::awaitable<Response> {
                   Caller caller = co_await authenticator.authenticate(context, Cost::kWrite);
                   // Targets come from the query string here, and by id only; the service applies
                   // the same limit on their count.
                   co_await friends.remove(caller.user_id, context.query_values("ids"));
                   co_return ok(context, bj::object());
               });

    routes.add(http::verb::post, "/v1/friends/block",
               [&friends, &authenticator](RequestContext& context) -> asio::awaitable<Response> {
                   Caller caller = co_await authenticator.authenticate(context, Cost::kWrite);
                   co_await friends.block(caller.user_id, targets_of(context.json_body()));
                   co_return ok(context, bj::object());
               });
}

}  // namespace tolvani
