#include "match/games/dice/dice_game.h"

#include <algorithm>

#include "match/games/dice/dice_move_log.h"
#include "match/games/dice/dice_play.h"

namespace tolvani::dice {
namespace bj = boost::json;

namespace {

State parsed(std::string_view state) {
    // The parsed text lives only until it is read into a State: keep it off the heap.
    unsigned char buffer[4096];
    bj::monotonic_resource resource(buffer);
    return state_from_json(bj::parse(state, &resource));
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

// The view of `current`, whose to_json is `json`.
bj::object view_of(const State& current, bj::object json, const std::optional<std::string>& player_on_turn) {
    bj::value last_turn = std::move(json["lastTurn"]);
    json.erase("lastTurn");
    bj::value preview = player_on_turn ? dice::preview(current, *player_on_turn) : nullptr;
    return {{"state", std::move(json)},
            {"totals", totals_json(current)},
            {"preview", std::move(preview)},
            {"lastTurn", std::move(last_turn)}};
}

// The client seed of every roll record; the records' rolls are the log's roll rows in order. Only the
// history carries them: they matter to a checker, not to the game.
void add_client_seeds(bj::array& records, const std::vector<MoveRow>& moves) {
    auto row = moves.begin();
    for (bj::value& record : records) {
        for (bj::value& roll : record.at("rolls").as_array()) {
            row = std::find_if(row, moves.end(), [](const MoveRow& move) { return move.kind == "roll"; });
            roll.as_object()["clientSeed"] = row->client_seed;
            ++row;
        }
    }
}

}  // namespace

std::string DiceGame::initial_state(const std::vector<std::string>& players) const {
    return bj::serialize(to_json(start(players)));
}

void DiceGame::check_move(const bj::object& move) const {
    parse_move(move);
}

PlayedMove DiceGame::apply(std::string_view state, const std::vector<std::string>& players, std::size_t seat,
                           const bj::object& move, const RollSource& dice) const {
    Move parsed_move = parse_move(move);
    State after = parsed(state);
    Progress progress = dice::apply(after, players, seat, parsed_move, dice);
    MoveRow row = move_log::entry(after, parsed_move, 0);
    // The answer's view comes from the state in hand rather than from parsing the text again.
    bj::object json = to_json(after);
    std::string text = bj::serialize(json);
    return {std::move(text), progress, std::move(row),
            view_of(after, std::move(json), on_turn_after(players, seat, progress))};
}

bj::object DiceGame::view(std::string_view state, const std::optional<std::string>& player_on_turn) const {
    State current = parsed(state);
    return view_of(current, to_json(current), player_on_turn);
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
    add_client_seeds(records, moves);
    return bj::object{{"turns", std::move(records)}};
}

}  // namespace tolvani::dice
