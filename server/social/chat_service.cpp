/*
 * Opens direct chats, stores messages and hands them out live, and reads back history. A message
 * passes the content check and the per-user rate limit, waits for the ChatWriter to store it, and
 * is then published to both participants and sent to the recipient as a notification. Membership
 * is tested by require_participant, which history calls up front and write calls only after the
 * writer has stored nothing.
 */
#include "social/chat_service.h"

#include "core/clock.h"
#include "core/status.h"
#include "social/chat_content.h"
#include "social/chat_rules.h"
#include "social/record_json.h"
#include "store/user_repository.h"

namespace tolvani {
namespace bj = boost::json;

ChatService::ChatService(Database& database, Bus& bus, NotificationService& notifications,
                         unsigned messages_per_minute)
    : database_(database),
      bus_(bus),
      notifications_(notifications),
      writer_(database),
      messages_per_user_(messages_per_minute) {}

ChannelRow ChatService::require_participant(soci::session& session, const std::string& channel_id,
                                            const std::string& user_id) {
    std::optional<ChannelRow> channel = ChatRepository(session).channel(channel_id);
    if (!channel) {
        throw ApiError(StatusCode::kNotFound, "Diesen Chat gibt es nicht.");
    }
    if (!channel->has_participant(user_id)) {
        throw ApiError(StatusCode::kPermissionDenied, "Du bist nicht Teil dieses Chats.");
    }
    return *channel;
}

// The ids are taken by value because the transaction's lambda refers to them while this coroutine
// is suspended, so they have to live in its frame.
boost::asio::awaitable<std::string> ChatService::join_direct(std::string user_id, std::string target_id) {
    if (target_id == user_id) {
        throw ApiError(StatusCode::kInvalidArgument, "Du kannst keinen Chat mit dir selbst führen.");
    }
    co_return co_await database_.transact([&](soci::session& session) {
        if (!UserRepository(session).find(target_id)) {
            throw ApiError(StatusCode::kNotFound, "Diesen Nutzer gibt es nicht.");
        }
        ChatRepository chats(session);
        std::optional<ChannelRow> existing = chats.channel_of_pair(user_id, target_id);
        // A channel that was joined but never written to has last_seq 0 and still counts as a new
        // chat, so the two must be friends; from last_seq 1 on only a block closes it. The rule
        // runs before direct_channel, so a refused join creates no channel.
        chat_rules::require_may_chat(session, user_id, target_id, existing && existing->last_seq > 0);
        return existing ? existing->id : chats.direct_channel(user_id, target_id, unix_seconds());
    });
}

boost::asio::awaitable<ChatMessageRow> ChatService::write(std::string user_id, std::string channel_id,
                                                          std::string content) {
    chat_content::check(content);
    // The content check comes first, so a message refused for its content uses up none of the
    // user's allowance.
    if (!messages_per_user_.try_acquire(user_id)) {
        throw ApiError(StatusCode::kResourceExhausted,
                       "Du schreibst gerade zu viele Nachrichten. Bitte warte einen Moment.");
    }
    ChatAppend request{channel_id, user_id, content};
    ChatWriter::Appended appended = co_await writer_.append(std::move(request));
    if (!appended) {
        // The writer's none carries no reason, so the channel is read again to find one:
        // require_participant throws not found or permission denied. Passing that check
        // contradicts the writer's answer, hence the logic_error.
        co_await database_.run(
            [&](soci::session& session) { require_participant(session, channel_id, user_id); });
        throw std::logic_error("append refused a participant");
    }
    co_await deliver(appended->first, appended->second);
    co_return appended->first;
}

boost::asio::awaitable<void> ChatService::deliver(const ChatMessageRow& message,
                                                  const std::string& recipient_id) {
    BusMessage delivery;
    delivery.user_ids = {message.sender_id, recipient_id};
    delivery.channel_id = message.channel_id;
    delivery.envelope =
        bj::serialize(bj::object{{"type", "chat_message"}, {"message", chat_message_json(message)}});
    co_await bus_.publish(std::move(delivery));

    Notification notification{
        recipient_id,      NotificationCode::kChatMessage,
        "Neue Nachricht",  bj::serialize(bj::object{{"channel_id", message.channel_id}}),
        message.sender_id, false};
    co_await notifications_.send(std::move(notification));
}

boost::asio::awaitable<std::vector<ChatMessageRow>> ChatService::history(std::string user_id,
                                                                         std::string channel_id, int limit) {
    // The error text spells out the bounds, so it has to change together with kMaxHistory.
    if (limit < 1 || limit > kMaxHistory) {
        throw ApiError(StatusCode::kInvalidArgument, "Es können 1 bis 100 Nachrichten abgefragt werden.");
    }
    co_return co_await database_.run([&](soci::session& session) {
        require_participant(session, channel_id, user_id);
        return ChatRepository(session).newest(channel_id, limit);
    });
}

}  // namespace tolvani
