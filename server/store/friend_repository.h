#pragma once

#include <soci/soci.h>

#include <optional>
#include <string>
#include <vector>

#include "store/user_repository.h"

namespace tolvani {

// Friendship states as the wire protocol numbers them, seen from the row's user.
enum class FriendState : int { kMutual = 0, kInviteSent = 1, kInviteReceived = 2, kBlocked = 3 };

struct FriendRow {
    UserRow user;
    FriendState state;
};

// The friendships table: one row per user and other user, so each side has its own state.
class FriendRepository {
  public:
    explicit FriendRepository(soci::session& session) : session_(session) {}

    // The state of `user_id` towards `other_id`; none when there is no row.
    std::optional<FriendState> state(const std::string& user_id, const std::string& other_id);
    void set(const std::string& user_id, const std::string& other_id, FriendState state, long long now);
    void remove(const std::string& user_id, const std::string& other_id);
    // The user's entries with the other user's record, newest change first.
    std::vector<FriendRow> list(const std::string& user_id, int limit);
    void remove_all_of(const std::string& user_id);

  private:
    soci::session& session_;
};

}  // namespace tolvani
