#include "match/games/dice/dice_game.h"

#include "match/games/dice/dice_move_log.h"
#include "match/games/dice/dice_play.h"

namespace tolvani::dice {
namespace bj = boost::json;

namespace {

State parsed(std::string_view state) {
    return state_from_json(bj::parse(state));
}

bj::object totals_json(const State& state) {
    bj::object totals;
    for (const auto& [player, sheet] : state.sheets) {
        Totals sums = dice::totals(sheet);
        totals[player] = bj::object{
            {"upper", sums.upper}, {"bonus", sums.bonus}, {"lower", sums.lower}, {"total", sums.total}};
    }
    return totals;
}

}  // namespace

std::string DiceGame::initial_state(const std::vector<std::string>& players) const {
    return bj::serialize(to_json(start(players)));
}

void DiceGame::check_move(const bj::object& move) const {
    parse_move(move);
}

PlayedMove DiceGame::apply(std::string_view state, const std::vector<std::string>& players, std::size_t seat,
                           const bj::object& move) const {
    Move parsed_move = parse_move(move);
    State after = parsed(state);
    Progress progress = dice::apply(after, players, seat, parsed_move);
    MoveRow row = move_log::entry(after, parsed_move, 0);
    return {bj::serialize(to_json(after)), progress, std::move(row)};
}

bj::object DiceGame::view(std::string_view state, const std::optional<std::string>& player_on_turn) const {
    State current = parsed(state);
    bj::object json = to_json(current);
    bj::value last_turn = std::move(json["lastTurn"]);
    json.erase("lastTurn");
    bj::value preview = player_on_turn ? dice::preview(current, *player_on_turn) : nullptr;
    return {{"state", std::move(json)},
            {"totals", totals_json(current)},
            {"preview", std::move(preview)},
            {"lastTurn", std::move(last_turn)}};
}

std::map<std::string, int> DiceGame::scores(std::string_view state,
                                            const std::vector<std::string>& players) const {
    State current = parsed(state);
    std::map<std::string, int> scores;
    for (const std::string& player : players) {
        scores[player] = totals(current.sheets.at(player)).total;
    }
    return scores;
}

bj::value DiceGame::history(const std::vector<MoveRow>& moves) const {
    std::vector<Turn> turns = move_log::turns(moves);
    if (turns.empty()) {
        return nullptr;
    }
    bj::array records;
    for (const Turn& turn : turns) {
        records.push_back(to_json(turn));
    }
    return bj::object{{"turns", std::move(records)}};
}

}  // namespace tolvani::dice
