#pragma once

#include <boost/json.hpp>
#include <string>
#include <vector>

#include "match/match.h"

namespace tolvani {

// In-app notification codes of the match server; the app reacts to them by code.
enum class NoticeCode : int {
    kInvite = 1,
    kYourTurn = 2,
    kGameOver = 3,
    kChatMessage = 4,
    kTurnReminder = 5,
};

// One notification for one user, stored with the change that caused it and pushed after the commit.
struct Notice {
    std::string user_id;
    NoticeCode code;
    std::string subject;
    boost::json::object content;
    std::string sender_id;  // empty when the server itself sends it
};

// The notices of match events; none ever goes to `actor`, who caused the event and sees its answer.
namespace notices {

std::vector<Notice> invites(const Match& match, const std::string& actor);
std::vector<Notice> turn_begins(const Match& match, const std::string& actor);
std::vector<Notice> game_over(const Match& match, const std::string& actor);
std::vector<Notice> reminder(const Match& match);

}  // namespace notices

}  // namespace tolvani
