#pragma once

#include <optional>
#include <string>
#include <vector>

#include "server.h"
#include "store/notification_repository.h"

// Social state that match tests start from, written straight into the server's database.
namespace tolvani::testing {

void befriend(Server& server, const std::string& a, const std::string& b);
// A friend request from `from` that `to` has not answered.
void request_friendship(Server& server, const std::string& from, const std::string& to);

// The user's stored notifications, newest first.
std::vector<NotificationRow> notifications_of(Server& server, const std::string& user_id);
std::vector<int> notification_codes(Server& server, const std::string& user_id);

std::optional<long long> best_score(Server& server, const std::string& board_id, const std::string& owner_id);

// A copy of the match as a server from before chosen turn times stored it (no turn time, no turn
// start), with the same players; gives its id.
std::string copy_as_before_turn_times(Server& server, const std::string& match_id);

// Writes a chat message in the direct channel of the two users; gives the channel id.
std::string write_chat(Server& server, const std::string& sender, const std::string& recipient,
                       const std::string& text);

}  // namespace tolvani::testing
