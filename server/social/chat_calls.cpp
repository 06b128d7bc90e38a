/*
 * Registers two RPC calls on the caller's chats, one listing them and one marking a chat as read.
 * Both act for the id in the Caller and not for one from the payload. The list is read with
 * `database.run`, while the change goes through `database.transact`.
 */
#include "social/chat_calls.h"

#include "core/json.h"

namespace tolvani {
namespace asio = boost::asio;
namespace bj = boost::json;

namespace {

bj::object summary_json(const ChatSummary& chat) {
    return {{"channelId", chat.channel_id},
            {"userId", chat.other_user_id},
            {"unread", chat.unread},
            {"lastMessage",
             {{"text", chat.last_text},
              {"senderId", chat.last_sender_id},
              {"createTime", chat.last_create_time}}}};
}

}  // namespace

void add_chat_calls(RpcCalls& rpc, Database& database, SocialApi& social) {
    rpc.add(
        "list_chats",
        [&database, &social](const Caller& caller, bj::object) -> asio::awaitable<bj::value> {
            std::vector<ChatSummary> chats = co_await database.run(
                [&](soci::session& session) { return social.list_chats(session, caller.user_id); });
            bj::array summaries;
            for (const ChatSummary& chat : chats) {
                summaries.push_back(summary_json(chat));
            }
            co_return bj::object{{"chats", std::move(summaries)}};
        },
        Cost::kCostlyRead);
    rpc.add("mark_chat_read",
            [&database, &social](const Caller& caller, bj::object payload) -> asio::awaitable<bj::value> {
                // Read before the transaction is opened, so a payload without a channel is refused
                // without any database work.
                std::string channel_id = json::required_string(payload, "channelId");
                co_await database.transact([&](soci::session& session) {
                    social.mark_chat_read(session, caller.user_id, channel_id);
                });
                // There is nothing to report, so the result is JSON null.
                co_return nullptr;
            });
}

}  // namespace tolvani
