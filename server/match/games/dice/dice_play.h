#pragma once

#include <boost/json.hpp>
#include <string>
#include <vector>

#include "match/game.h"
#include "match/games/dice/dice_state.h"

// The order of play of a dice match: rolls, scores, turns and rounds.
namespace tolvani::dice {

struct Move {
    enum class Kind { kRoll, kScore };
    Kind kind = Kind::kRoll;
    Hold hold{};                          // rolls only: dice kept as they are
    Category category = Category::kOnes;  // scores only
};

// Reads the app's move object; a malformed one gives ApiError 3.
Move parse_move(const boost::json::object& json);

State start(const std::vector<std::string>& players);

// Applies `move` by players[seat], the player on turn, rolling with the system's secure generator.
// A move the rules do not allow now gives ApiError 9 and leaves `state` unchanged.
Progress apply(State& state, const std::vector<std::string>& players, std::size_t seat, const Move& move);

// The points each open category of the player on turn would give now; null before the turn's first roll.
boost::json::value preview(const State& state, const std::string& player_on_turn);

}  // namespace tolvani::dice
