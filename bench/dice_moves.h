#pragma once

#include <boost/json/value.hpp>
#include <random>

#include "match_tables.h"

namespace tolvani::bench {

// The player of the table whose turn the match view shows.
const BenchUser& player_on_turn(const Table& table, const boost::json::value& view);

// A legal next move for the match view, as the app's players make them: one to three rolls with random
// holds, then a score in a random open category. The submit_move payload.
boost::json::object next_move(const boost::json::value& view, std::mt19937& random);

}  // namespace tolvani::bench
