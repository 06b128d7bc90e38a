/*
 * Reads and writes the friendships table through the session it is given, where the row (A, B)
 * holds A's state towards B and the row (B, A) is separate. Changing both sides of a friendship
 * therefore takes two calls, and nothing here opens a transaction to join them. Listing joins the
 * rows with the other users' records.
 */
#include "store/friend_repository.h"

namespace tolvani {

std::optional<FriendState> FriendRepository::state(const std::string& user_id, const std::string& other_id) {
    int state = 0;
    session_ << "SELECT state FROM friendships WHERE user_id = :user_id AND friend_id = :other_id",
        soci::use(user_id), soci::use(other_id), soci::into(state);
    // Without a row `state` stays 0, which is also kMutual, so only got_data() tells a missing row
    // from a mutual friendship.
    if (!session_.got_data()) {
        return std::nullopt;
    }
    return static_cast<FriendState>(state);
}

void FriendRepository::set(const std::string& user_id, const std::string& other_id, FriendState state,
                           long long now) {
    int value = static_cast<int>(state);
    // The pair is the table's primary key, so a second write replaces the state in place; even an
    // unchanged state takes the new time and so moves the entry in list().
    session_ << "INSERT INTO friendships (user_id, friend_id, state, updated_at) "
                "VALUES (:user_id, :other_id, :state, :now) ON CONFLICT (user_id, friend_id) "
                "DO UPDATE SET state = excluded.state, updated_at = excluded.updated_at",
        soci::use(user_id), soci::use(other_id), soci::use(value), soci::use(now);
}

void FriendRepository::remove(const std::string& user_id, const std::string& other_id) {
    session_ << "DELETE FROM friendships WHERE user_id = :user_id AND friend_id = :other_id",
        soci::use(user_id), soci::use(other_id);
}

std::vector<FriendRow> FriendRepository::list(const std::string& user_id, int limit) {
    std::vector<FriendRow> rows;
    FriendRow row;
    int state = 0;
    soci::statement select =
        (session_.prepare
             << "SELECT u.id, u.username, u.display_name, u.avatar_url, u.email, f.state "
                "FROM friendships f JOIN users u ON u.id = f.friend_id WHERE f.user_id = :user_id "
                "ORDER BY f.updated_at DESC, f.friend_id LIMIT :limit",
         soci::use(user_id), soci::use(limit), soci::into(row.user.id), soci::into(row.user.username),
         soci::into(row.user.display_name), soci::into(row.user.avatar_url), soci::into(row.user.email),
         soci::into(state));
    select.execute();
    // Each fetch overwrites the same `row` and `state`, so the state is converted and the row
    // copied before the next one.
    while (select.fetch()) {
        row.state = static_cast<FriendState>(state);
        rows.push_back(row);
    }
    return rows;
}

void FriendRepository::remove_all_of(const std::string& user_id) {
    // Covers both directions, the user's own rows and those others hold about them; the id is
    // bound once for each placeholder.
    session_ << "DELETE FROM friendships WHERE user_id = :user_id OR friend_id = :friend_id",
        soci::use(user_id), soci::use(user_id);
}

}  // namespace tolvani
