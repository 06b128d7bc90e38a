/*
 * Gives the match server one entry point to the social features, mostly by passing calls on to
 * NotificationService or to a repository made for the call on the caller's session. The session
 * functions leave commit and rollback to the caller. SocialApi keeps only references to the
 * notification service and the bus, so both must outlive it.
 */
#include "social/social_api.h"

#include "core/clock.h"
#include "core/timestamp.h"
#include "social/chat_content.h"
#include "social/chat_service.h"
#include "store/chat_repository.h"
#include "store/friend_repository.h"
#include "store/leaderboard_repository.h"

namespace tolvani {

bool SocialApi::are_friends(soci::session& session, const std::string& user_a, const std::string& user_b) {
    // Only kMutual counts; any other state gives false.
    return FriendRepository(session).state(user_a, user_b) == FriendState::kMutual;
}

void SocialApi::notify(soci::session& session, const Notification& notification) {
    notifications_.send(session, notification);
}

boost::asio::awaitable<void> SocialApi::notify(Notification notification) {
    co_await notifications_.send(std::move(notification));
}

NotificationBatch SocialApi::notification_batch(const std::vector<Notification>& notifications) {
    return NotificationService::batch_of(notifications);
}

void SocialApi::deliver(soci::session& session, const NotificationBatch& batch) {
    notifications_.deliver(session, batch);
}

void SocialApi::write_best_score(soci::session& session, const std::string& board_id,
                                 const std::string& owner_id, long long score) {
    LeaderboardRepository(session).write_best(board_id, owner_id, score, unix_micros());
}

std::vector<ChatSummary> SocialApi::list_chats(soci::session& session, const std::string& user_id) {
    std::vector<ChatSummary> chats;
    for (const ChatOverviewRow& row : ChatRepository(session).overviews(user_id)) {
        const ChatMessageRow& last = row.last_message;
        // created_at is in microseconds and the summary in whole seconds, rounded down: 5999999
        // becomes 5.
        chats.push_back({row.channel_id, row.other_user_id, chat_content::text_of(last.content),
                         last.sender_id, last.created_at / 1000000, row.unread});
    }
    return chats;
}

void SocialApi::mark_chat_read(soci::session& session, const std::string& user_id,
                               const std::string& channel_id) {
    // This check must come first: the mark_read statement itself writes a mark for whatever user
    // id it is given, whether or not that user belongs to the channel.
    ChatService::require_participant(session, channel_id, user_id);
    ChatRepository(session).mark_read(channel_id, user_id);
}

bool SocialApi::is_chat_participant(soci::session& session, const std::string& channel_id,
                                    const std::string& user_id) {
    std::optional<ChannelRow> channel = ChatRepository(session).channel(channel_id);
    // An unknown channel gives false here, where mark_chat_read throws.
    return channel && channel->has_participant(user_id);
}

// These are separate deletes on one session, so they need the caller's transaction to succeed or
// fail together.
void SocialApi::delete_social_data(soci::session& session, const std::string& user_id) {
    FriendRepository(session).remove_all_of(user_id);
    ChatRepository(session).remove_all_of(user_id);
    NotificationRepository(session).remove_all_of(user_id);
    LeaderboardRepository(session).remove_all_of(user_id);
}

boost::asio::awaitable<void> SocialApi::close_sockets(std::string user_id) {
    // Carries a close_reason and no envelope, unlike a notification's delivery, which sets the
    // envelope and no reason.
    BusMessage message;
    message.user_ids = {std::move(user_id)};
    message.close_reason = "Das Konto wurde gelöscht.";
    co_await bus_.publish(std::move(message));
}

}  // namespace tolvani
