/*
 * Puts friendships, chat messages and matches straight into the server's database and reads
 * notifications and scores back, without a request to the server. Each helper wraps its work in a
 * lambda that is handed a database session. Writes go through a transaction, so the two halves of
 * a change appear together or not at all, while plain reads use a session without one.
 */
#include "support/social_setup.h"

#include "core/clock.h"
#include "core/ids.h"
#include "core/timestamp.h"
#include "store/chat_repository.h"
#include "store/friend_repository.h"
#include "store/leaderboard_repository.h"

namespace tolvani::testing {

// The state is set once per direction, so that either user finds the other as a mutual friend.
void befriend(Server& server, const std::string& a, const std::string& b) {
    auto work = [&](soci::session& session) {
        FriendRepository friends(session);
        friends.set(a, b, FriendState::kMutual, unix_seconds());
        friends.set(b, a, FriendState::kMutual, unix_seconds());
    };
    server.database().with_transaction(work);
}

// The two directions hold different states, so the argument order matters: `from` has sent the
// invitation, `to` has received it.
void request_friendship(Server& server, const std::string& from, const std::string& to) {
    auto work = [&](soci::session& session) {
        FriendRepository friends(session);
        friends.set(from, to, FriendState::kInviteSent, unix_seconds());
        friends.set(to, from, FriendState::kInviteReceived, unix_seconds());
    };
    server.database().with_transaction(work);
}

std::vector<NotificationRow> notifications_of(Server& server, const std::string& user_id) {
    // Asks for 100 at most, so a test that causes more does not see the oldest.
    auto work = [&](soci::session& session) { return NotificationRepository(session).newest(user_id, 100); };
    return server.database().with_session(work);
}

std::vector<int> notification_codes(Server& server, const std::string& user_id) {
    std::vector<int> codes;
    for (const NotificationRow& row : notifications_of(server, user_id)) {
        codes.push_back(row.code);
    }
    return codes;
}

std::optional<long long> best_score(Server& server, const std::string& board_id,
                                    const std::string& owner_id) {
    auto work = [&](soci::session& session) {
        return LeaderboardRepository(session).of_owner(board_id, owner_id);
    };
    std::optional<LeaderboardRow> row = server.database().with_session(work);
    // No row gives no value, which keeps a missing score apart from a score of 0.
    return row ? std::optional(row->score) : std::nullopt;
}

std::string write_chat(Server& server, const std::string& sender, const std::string& recipient,
                       const std::string& text) {
    auto work = [&](soci::session& session) {
        ChatRepository chats(session);
        std::string channel = chats.direct_channel(sender, recipient, unix_seconds());
        // Building the content as JSON escapes the text: a quote in it cannot break the message.
        std::string content = boost::json::serialize(boost::json::object{{"text", text}});
        ChatAppender(session).append(channel, sender, content, random_uuid(), unix_micros());
        return channel;
    };
    return server.database().with_transaction(work);
}

std::string copy_as_before_turn_times(Server& server, const std::string& match_id) {
    // The id follows from the match alone: "m1" gives "old-m1" every time.
    std::string copy_id = "old-" + match_id;
    auto copy = [&](soci::session& session) {
        // Columns missing from the list take their defaults. An unknown match id selects no row,
        // so nothing is inserted, yet an id is still returned.
        session
            << "INSERT INTO matches (id, game_id, status, players, current_player, move_count, state, "
               "created_at, updated_at, reminded, fairness_seed) SELECT :copy_id, game_id, status, players, "
               "current_player, move_count, state, created_at, updated_at, reminded, fairness_seed FROM "
               "matches WHERE id = :match_id",
            soci::use(copy_id), soci::use(match_id);
        session << "INSERT INTO match_players (user_id, match_id, seat) SELECT user_id, :copy_id, seat FROM "
                   "match_players WHERE match_id = :match_id",
            soci::use(copy_id), soci::use(match_id);
    };
    server.database().with_transaction(copy);
    return copy_id;
}

}  // namespace tolvani::testing
