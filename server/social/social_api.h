#pragma once

#include <soci/soci.h>

#include <boost/asio/awaitable.hpp>
#include <string>
#include <vector>

#include "realtime/bus.h"
#include "social/notification_service.h"

namespace tolvani {

// One direct chat of a user, for the chat list.
struct ChatSummary {
    std::string channel_id;
    std::string other_user_id;
    std::string last_text;  // "text" of the newest message's content; empty when it has none
    std::string last_sender_id;
    long long last_create_time = 0;  // seconds
    long long unread = 0;            // the other user's messages after the user's read mark
};

// What the match server uses of friends, notifications, leaderboards, chats and sockets; Server::social()
// gives the node's instance.
//
// Functions taking a soci::session run inside the caller's own database work (Database::run or
// Database::transact) and commit or roll back with it; they throw ApiError for the caller's mistakes
// and soci errors for database failures. The awaitable functions run on their own.
//
//   are_friends(session, a, b)                 a and b are mutual friends (state 0 on both sides)
//   notify(session, notification)              stored when persistent; delivered live to every socket
//                                              of notification.user_id on every node once the
//                                              transaction commits, never after a rollback
//   co_await notify(notification)              the same on its own
//   notification_batch(notifications)          notify(session, ...) in two steps for a caller that
//   deliver(session, batch)                    stores batch.stored with its own statement, then delivers
//   write_best_score(session, board, owner, s) keeps the higher score ("best"), e.g. board "dice_solo"
//   list_chats(session, user)                  the user's direct chats that have a message, newest first
//   mark_chat_read(session, user, channel)     read mark to the channel's newest message; ApiError 5 for
//                                              an unknown channel, 7 when the user is not in it
//   is_chat_participant(session, channel, user)
//   delete_social_data(session, user)          friendships both ways, chats with their messages,
//                                              notifications, leaderboard records
//   co_await close_sockets(user)               closes the user's sockets on every node
class SocialApi {
  public:
    SocialApi(NotificationService& notifications, Bus& bus) : notifications_(notifications), bus_(bus) {}

    bool are_friends(soci::session& session, const std::string& user_a, const std::string& user_b);

    void notify(soci::session& session, const Notification& notification);
    boost::asio::awaitable<void> notify(Notification notification);
    NotificationBatch notification_batch(const std::vector<Notification>& notifications);
    void deliver(soci::session& session, const NotificationBatch& batch);

    void write_best_score(soci::session& session, const std::string& board_id, const std::string& owner_id,
                          long long score);

    std::vector<ChatSummary> list_chats(soci::session& session, const std::string& user_id);
    void mark_chat_read(soci::session& session, const std::string& user_id, const std::string& channel_id);
    bool is_chat_participant(soci::session& session, const std::string& channel_id,
                             const std::string& user_id);

    void delete_social_data(soci::session& session, const std::string& user_id);
    boost::asio::awaitable<void> close_sockets(std::string user_id);

  private:
    NotificationService& notifications_;
    Bus& bus_;
};

}  // namespace tolvani
