/*
 * Decides whether one user may write to another. The first overload reads the friendship state
 * from both sides and passes it to the second, which needs no database and holds the whole rule.
 */
#include "social/chat_rules.h"

#include "core/status.h"
#include "store/friend_repository.h"

namespace tolvani::chat_rules {

void require_may_chat(soci::session& session, const std::string& user_id, const std::string& other_id,
                      bool chat_has_messages) {
    FriendRepository friends(session);
    require_may_chat(friends.state(user_id, other_id), friends.state(other_id, user_id), chat_has_messages);
}

void require_may_chat(std::optional<FriendState> mine, std::optional<FriendState> theirs,
                      bool chat_has_messages) {
    // A block by either side wins over an existing chat. A missing state compares unequal to
    // kBlocked, so strangers pass this test.
    if (mine == FriendState::kBlocked || theirs == FriendState::kBlocked) {
        throw ApiError(StatusCode::kPermissionDenied, "Mit diesem Nutzer kannst du nicht chatten.");
    }
    // Friendship matters only for the first message: former friends whose chat has messages may go
    // on, while strangers without one are refused.
    if (!chat_has_messages && mine != FriendState::kMutual) {
        throw ApiError(StatusCode::kPermissionDenied,
                       "Einen neuen Chat kannst du nur mit Freunden beginnen.");
    }
}

}  // namespace tolvani::chat_rules
