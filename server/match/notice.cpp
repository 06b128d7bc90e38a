#include "match/notice.h"

namespace tolvani::notices {
namespace {

boost::json::object about(const Match& match) {
    return {{"matchId", match.id}};
}

std::vector<Notice> to_players(const Match& match, const std::string& actor, NoticeCode code,
                               std::string_view subject) {
    std::vector<Notice> notices;
    for (const std::string& player : match.players) {
        if (player != actor) {
            notices.push_back({player, code, std::string(subject), about(match), actor});
        }
    }
    return notices;
}

}  // namespace

std::vector<Notice> invites(const Match& match, const std::string& actor) {
    return to_players(match, actor, NoticeCode::kInvite, "Neue Einladung zu einer Partie");
}

std::vector<Notice> turn_begins(const Match& match, const std::string& actor) {
    if (!match.current_player || *match.current_player == actor) {
        return {};
    }
    return {{*match.current_player, NoticeCode::kYourTurn, "Du bist am Zug", about(match), actor}};
}

std::vector<Notice> game_over(const Match& match, const std::string& actor) {
    return to_players(match, actor, NoticeCode::kGameOver, "Eine Partie ist zu Ende");
}

std::vector<Notice> reminder(const Match& match) {
    if (!match.current_player) {
        return {};
    }
    return {{*match.current_player, NoticeCode::kTurnReminder, "Du bist noch am Zug", about(match), ""}};
}

}  // namespace tolvani::notices
