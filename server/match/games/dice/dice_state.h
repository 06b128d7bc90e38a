#pragma once

#include <boost/json.hpp>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "match/games/dice/dice_rules.h"

namespace tolvani::dice {

using Hold = std::array<bool, kDiceCount>;

struct Roll {
    Dice dice{};
    Hold held{};
};

struct Turn {
    int round = 1;
    std::string player;
    std::optional<Category> category;  // set once the turn is scored
    int points = 0;
    std::vector<Roll> rolls;
};

// Everything a dice match needs between two moves. It is stored as the JSON of to_json, which is also
// the shape the app reads (the "state" of a match view plus "lastTurn").
struct State {
    Dice dice{};
    int rolls_left = kRollsPerTurn;
    int round = 1;
    std::map<std::string, Sheet> sheets;  // one per player, also while still empty
    std::optional<Turn> last_turn;
};

boost::json::object to_json(const Turn& turn);
boost::json::object to_json(const State& state);
// Throws std::runtime_error on stored text that is not a state (a fault of the server, not the caller).
State state_from_json(const boost::json::value& json);
Turn turn_from_json(const boost::json::value& json);

boost::json::array dice_json(const Dice& dice);
boost::json::object sheet_json(const Sheet& sheet);

}  // namespace tolvani::dice
