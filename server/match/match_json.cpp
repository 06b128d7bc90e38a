/*
 * Builds the JSON that the app receives for a match: the full view, the short summary and the
 * history. Values that do not apply are written as null, so each shape keeps the same keys
 * whatever the match's status. Several fields depend on who asks, which is why the caller's id is
 * passed in. Results and player lists also have readers that undo their writers.
 */
#include "match/match_json.h"

#include "fairness/fairness.h"

namespace tolvani {
namespace bj = boost::json;

namespace {

bj::value optional_text(const std::optional<std::string>& text) {
    return text ? bj::value(*text) : bj::value(nullptr);
}

bj::value cancel_json(const std::optional<MatchCancel>& cancel) {
    if (!cancel) {
        return nullptr;
    }
    return bj::object{{"by", cancel->by}, {"reason", cancel->reason}};
}

bj::value optional_result(const Match& match) {
    return match.result ? bj::value(result_json(*match.result)) : bj::value(nullptr);
}

// The commitment from the first answer on; the seed once the match is over. Null for a match from
// before commitments.
bj::value fairness_json(const Match& match) {
    if (!match.seed) {
        return nullptr;
    }
    // The seed stays null while the match is active, since the dice follow from it and could be
    // worked out in advance. Finished and cancelled matches both reveal it, and it can then be
    // compared with the commitment given earlier.
    bj::value seed = match.is_active() ? bj::value(nullptr) : bj::value(*match.seed);
    return bj::object{{"commitment", fairness::commitment(*match.seed).value()}, {"seed", std::move(seed)}};
}

bool is_turn_of(const Match& match, const std::string& caller) {
    // An empty optional never equals a string, so this is false when nobody is on turn.
    return match.current_player == caller;
}

bj::value optional_time(std::optional<long long> millis) {
    return millis ? bj::value(*millis) : bj::value(nullptr);
}

bj::value turn_deadline(const Match& match) {
    // The deadline is worked out for active matches only; a closed one still has an updated_at,
    // but a time based on it would mean nothing.
    return optional_time(match.is_active() ? std::optional(match.turn_deadline()) : std::nullopt);
}

}  // namespace

bj::array players_json(const std::vector<std::string>& players) {
    return bj::array(players.begin(), players.end());
}

std::vector<std::string> players_from_json(const bj::value& json) {
    return bj::value_to<std::vector<std::string>>(json);
}

bj::object result_json(const MatchResult& result) {
    bj::object scores;
    for (const auto& [player, points] : result.scores) {
        scores[player] = points;
    }
    return {{"scores", std::move(scores)}, {"ranking", players_json(result.ranking)}};
}

// Reads the two keys result_json writes; a missing one throws.
MatchResult result_from_json(const bj::value& json) {
    return {bj::value_to<std::map<std::string, int>>(json.at("scores")),
            players_from_json(json.at("ranking"))};
}

// Has the game render the stored state, then leaves the rest to the overload below.
bj::object match_view(const Match& match, const Game& game, const std::string& caller,
                      std::optional<long long> last_nudge_at) {
    return match_view(match, game.view(match.state, match.current_player), caller, last_nudge_at);
}

// Takes a finished game view, so a caller that already holds one, as submit_move does, avoids
// parsing the state again. nextNudgeAt is null when the caller is on turn or the match is closed.
// Otherwise it is 12 hours after the turn began or after last_nudge_at, whichever is later.
bj::object match_view(const Match& match, bj::object game_view, const std::string& caller,
                      std::optional<long long> last_nudge_at) {
    return {{"matchId", match.id},
            {"gameId", match.game_id},
            {"players", players_json(match.players)},
            {"currentPlayer", optional_text(match.current_player)},
            {"isMyTurn", is_turn_of(match, caller)},
            {"moveCount", match.move_count},
            {"status", match.status},
            {"result", optional_result(match)},
            {"cancel", cancel_json(match.cancel)},
            {"view", std::move(game_view)},
            {"fairness", fairness_json(match)},
            {"turnHours", match.turn_hours},
            {"turnDeadline", turn_deadline(match)},
            {"nextNudgeAt", optional_time(match.next_nudge_at(caller, last_nudge_at))}};
}

// Needs no Game, because it leaves out the game view and with it the work of reading the state,
// which keeps long lists cheap. It also omits moveCount, fairness and nextNudgeAt, but adds
// updatedAt.
bj::object match_summary(const Match& match, const std::string& caller) {
    return {{"matchId", match.id},
            {"gameId", match.game_id},
            {"players", players_json(match.players)},
            {"currentPlayer", optional_text(match.current_player)},
            {"isMyTurn", is_turn_of(match, caller)},
            {"updatedAt", match.updated_at},
            {"status", match.status},
            {"result", optional_result(match)},
            {"cancel", cancel_json(match.cancel)},
            {"turnHours", match.turn_hours},
            {"turnDeadline", turn_deadline(match)}};
}

// The game turns the rows into its own history shape. Fairness is included so that, once the match
// is over, the seed stands next to the moves it belongs to.
bj::object match_history(const Match& match, const Game& game, const std::vector<MoveRow>& moves) {
    return {{"matchId", match.id},
            {"players", players_json(match.players)},
            {"history", game.history(moves)},
            {"fairness", fairness_json(match)}};
}

}  // namespace tolvani
