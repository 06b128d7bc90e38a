#pragma once

#include <boost/asio/awaitable.hpp>
#include <string>
#include <vector>

#include "auth/rate_limiter.h"
#include "realtime/bus.h"
#include "realtime/chat_handler.h"
#include "social/chat_writer.h"
#include "social/notification_service.h"
#include "store/chat_repository.h"
#include "store/database.h"

namespace tolvani {

// Direct chats between two users: joining, writing with live delivery to the joined sockets of both,
// and the stored history. Only the two participants reach a channel.
class ChatService final : public ChatHandler {
  public:
    static constexpr int kMaxHistory = 100;

    ChatService(Database& database, Bus& bus, NotificationService& notifications,
                unsigned messages_per_minute);

    // The channel id of the caller and the target, the same from both sides.
    boost::asio::awaitable<std::string> join_direct(std::string user_id, std::string target_id) override;
    boost::asio::awaitable<ChatMessageRow> write(std::string user_id, std::string channel_id,
                                                 std::string content) override;
    // Newest first.
    boost::asio::awaitable<std::vector<ChatMessageRow>> history(std::string user_id, std::string channel_id,
                                                                int limit);

    // Throws ApiError 5 for an unknown channel and 7 when the user is not one of its two participants.
    static ChannelRow require_participant(soci::session& session, const std::string& channel_id,
                                          const std::string& user_id);

  private:
    boost::asio::awaitable<void> deliver(const ChatMessageRow& message, const std::string& recipient_id);

    Database& database_;
    Bus& bus_;
    NotificationService& notifications_;
    ChatWriter writer_;
    RateLimiter messages_per_user_;
};

}  // namespace tolvani
