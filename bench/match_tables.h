#pragma once

#include <cstdint>
#include <vector>

#include "bench_users.h"

namespace tolvani::bench {

// The players of one simulated table: one to four users, all mutual friends.
using Table = std::vector<BenchUser>;

// Signs up the users of `count` tables, sizes 1, 2, 3, 4, 1, 2, … so that solo and two- to four-player
// matches are played side by side, and makes the players of each table friends.
std::vector<Table> make_tables(std::uint16_t port, int count);

}  // namespace tolvani::bench
