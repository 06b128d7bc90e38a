#pragma once

#include <vector>

#include "match/match.h"
#include "social/notification_service.h"

namespace tolvani {

// The notifications of match events; none ever goes to `actor`, who caused the event and sees its
// answer. Content is {"matchId": …}.
namespace notices {

std::vector<Notification> invites(const Match& match, const std::string& actor);
std::vector<Notification> turn_begins(const Match& match, const std::string& actor);
std::vector<Notification> game_over(const Match& match, const std::string& actor);
std::vector<Notification> reminder(const Match& match);
// To the player on turn, from `nudger`.
std::vector<Notification> nudge(const Match& match, const std::string& nudger);

}  // namespace notices

}  // namespace tolvani
