/*
 * Registers the route that returns the messages of one chat. The handler authenticates the caller,
 * hands the caller's id, the channel from the path and the limit to ChatService, and lists the
 * rows in the order they come back.
 */
#include "net/credentials.h"
#include "net/query.h"
#include "social/record_json.h"
#include "social/social_routes.h"

namespace tolvani {
namespace asio = boost::asio;
namespace bj = boost::json;

namespace {

constexpr int kDefaultLimit = 50;

}  // namespace

void add_chat_routes(Routes& routes, ChatService& chats, Authenticator& authenticator) {
    routes.add(http::verb::get, "/v1/chats/{}/messages",
               [&chats, &authenticator](RequestContext& context) -> asio::awaitable<Response> {
                   Caller caller = co_await authenticator.authenticate(context, Cost::kRead);
                   // Index 0 is the single "{}" in the route's pattern; a second placeholder in
                   // front of it would shift the index. Without a `limit` in the query, 50 is
                   // passed.
                   std::vector<ChatMessageRow> rows =
                       co_await chats.history(caller.user_id, context.path_parameters.at(0),
                                              query_int(context, "limit", kDefaultLimit));
                   bj::array messages;
                   for (const ChatMessageRow& row : rows) {
                       messages.push_back(chat_message_json(row));
                   }
                   co_return json_response(context.request, http::status::ok,
                                           bj::object{{"messages", std::move(messages)}});
               });
}

}  // namespace tolvani
