/*
 * Builds the notifications of match events as plain values, without storing or sending them. The
 * public functions choose the recipients, either the players other than the actor or just the
 * player on turn, and `about` fills in the fields they have in common. An empty vector means that
 * nobody is to be told.
 */
#include "match/notice.h"

#include <boost/json.hpp>

namespace tolvani::notices {
namespace {

Notification about(const Match& match, const std::string& user_id, NotificationCode code,
                   std::string_view subject, const std::string& actor) {
    // The fields are given by position, so their order has to follow Notification.
    return {user_id,
            code,
            std::string(subject),
            boost::json::serialize(boost::json::object{{"matchId", match.id}}),
            actor,
            true};
}

std::vector<Notification> to_players(const Match& match, const std::string& actor, NotificationCode code,
                                     std::string_view subject) {
    std::vector<Notification> notices;
    for (const std::string& player : match.players) {
        if (player != actor) {
            notices.push_back(about(match, player, code, subject, actor));
        }
    }
    return notices;
}

}  // namespace

std::vector<Notification> invites(const Match& match, const std::string& actor) {
    return to_players(match, actor, NotificationCode::kInvite, "Neue Einladung zu einer Partie");
}

std::vector<Notification> turn_begins(const Match& match, const std::string& actor) {
    // An actor who is still on turn after the move gets no notice, and neither does anyone when no
    // player is on turn.
    if (!match.current_player || *match.current_player == actor) {
        return {};
    }
    return {about(match, *match.current_player, NotificationCode::kYourTurn, "Du bist am Zug", actor)};
}

std::vector<Notification> game_over(const Match& match, const std::string& actor) {
    return to_players(match, actor, NotificationCode::kGameOver, "Eine Partie ist zu Ende");
}

std::vector<Notification> reminder(const Match& match) {
    if (!match.current_player) {
        return {};
    }
    return {about(match, *match.current_player, NotificationCode::kTurnReminder, "Du bist noch am Zug", "")};
}

std::vector<Notification> nudge(const Match& match, const std::string& nudger) {
    // Unlike reminder(), this needs a player on turn: value() throws std::bad_optional_access
    // without one.
    return {about(match, match.current_player.value(), NotificationCode::kNudge, "Du wurdest angestupst",
                  nudger)};
}

}  // namespace tolvani::notices
