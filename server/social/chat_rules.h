#pragma once

#include <soci/soci.h>

#include <optional>
#include <string>

#include "store/friend_repository.h"

namespace tolvani::chat_rules {

// Who may join and write a direct chat: never while either has blocked the other; a chat that has
// messages stays open to both (also after a friendship ended), a new one starts between mutual friends
// only. Throws ApiError 7 otherwise.
void require_may_chat(soci::session& session, const std::string& user_id, const std::string& other_id,
                      bool chat_has_messages);
// The same on friendship rows already read: the user's about the other, and the other's about the user.
void require_may_chat(std::optional<FriendState> mine, std::optional<FriendState> theirs,
                      bool chat_has_messages);

}  // namespace tolvani::chat_rules
