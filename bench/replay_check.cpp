/*
 * Checks stored dice matches by recomputing them from their histories. For each acknowledged match
 * it fetches the current view and the history, replays the turns into score sheets and a move
 * count, and compares these with the view. The stored move count is then held against the
 * acknowledged one, which tells lost moves from unanswered ones. The tallies are gathered in one
 * report.
 */
#include "replay_check.h"

#include <boost/json.hpp>
#include <set>

#include "match/games/dice/dice_rules.h"
#include "testing/http_client.h"

namespace tolvani::bench {
namespace bj = boost::json;

namespace {

struct Replayed {
    long long moves = 0;
    long long scored_turns = 0;
    bj::object sheets;
    bool consistent = true;
};

dice::Dice dice_of(const bj::value& roll) {
    dice::Dice dice{};
    for (std::size_t i = 0; i < dice.size(); ++i) {
        dice[i] = static_cast<int>(roll.at("dice").at(i).as_int64());
    }
    return dice;
}

// Held dice keep their faces, and the first roll of a turn holds none.
bool rolls_consistent(const bj::array& rolls) {
    for (std::size_t r = 0; r < rolls.size(); ++r) {
        for (std::size_t i = 0; i < dice::kDiceCount; ++i) {
            bool held = rolls[r].at("held").at(i).as_bool();
            // Testing r == 0 first keeps rolls[r - 1] in range. A die going from 3 to 5 while held
            // fails here.
            if (held && (r == 0 || rolls[r].at("dice").at(i) != rolls[r - 1].at("dice").at(i))) {
                return false;
            }
        }
    }
    return !rolls.empty() && rolls.size() <= dice::kRollsPerTurn;
}

// Each roll is a move and so is scoring, so a turn of three rolls and a category adds 4.
Replayed replay(const bj::value& history, const bj::array& players) {
    Replayed replayed;
    for (const bj::value& player : players) {
        // Players who haven't scored need an empty sheet too, since the sheets are compared as a
        // whole.
        replayed.sheets[player.as_string()] = bj::object();
    }
    if (history.at("history").is_null()) {
        return replayed;
    }
    for (const bj::value& turn : history.at("history").at("turns").as_array()) {
        const bj::array& rolls = turn.at("rolls").as_array();
        replayed.moves += static_cast<long long>(rolls.size());
        replayed.consistent = replayed.consistent && rolls_consistent(rolls);
        // A turn not yet scored still adds its rolls to the move count.
        if (turn.at("category").is_null()) {
            continue;
        }
        auto category = dice::parse_category(turn.at("category").as_string());
        int points = category ? dice::score(*category, dice_of(rolls.back())) : -1;
        replayed.consistent = replayed.consistent && points == turn.at("points").as_int64();
        replayed.sheets[turn.at("player").as_string()].as_object()[turn.at("category").as_string()] = points;
        ++replayed.moves;
        ++replayed.scored_turns;
    }
    return replayed;
}

// The status must be "finished" exactly when every player has scored kRounds turns; either one
// without the other is a mismatch.
bool matches_view(const Replayed& replayed, const bj::value& view) {
    const bj::array& players = view.at("players").as_array();
    bool all_scored = replayed.scored_turns == dice::kRounds * static_cast<long long>(players.size());
    return replayed.consistent && replayed.moves == view.at("moveCount").as_int64() &&
           bj::value(replayed.sheets) == view.at("view").at("state").at("sheets") &&
           all_scored == (view.at("status") == "finished");
}

}  // namespace

ReplayReport check_matches(std::uint16_t port, const std::map<std::string, Acknowledged>& acknowledged) {
    testing::HttpClient client(port, testing::HttpClient::Connection::kKeptAlive);
    ReplayReport report;
    for (const auto& [match_id, seen] : acknowledged) {
        // The view and the history come from separate calls, so a move made between them would
        // show as a mismatch.
        testing::RpcResult view = client.rpc(seen.token, "get_match", {{"matchId", match_id}});
        testing::RpcResult history = client.rpc(seen.token, "get_match_history", {{"matchId", match_id}});
        ++report.matches;
        if (view.code != 0 || history.code != 0) {
            ++report.lost;
            continue;
        }
        long long stored = view.data.at("moveCount").as_int64();
        report.moves += stored;
        if (!matches_view(replay(history.data, view.data.at("players").as_array()), view.data)) {
            ++report.mismatched;
        }
        // With 40 moves acknowledged, 38 stored makes the match lost, while 41 adds one unanswered
        // move. A match can count as both mismatched and lost.
        if (stored < seen.move_count) {
            ++report.lost;
        }
        report.unanswered += std::max(0LL, stored - seen.move_count);
    }
    return report;
}

}  // namespace tolvani::bench
