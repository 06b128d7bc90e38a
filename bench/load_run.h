#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "latency_stats.h"
#include "match_tables.h"

namespace tolvani::bench {

struct LoadSettings {
    long long moves_per_table = 0;
    double moves_per_second_per_table = 0;  // 0: as fast as answers come
};

// What the server has acknowledged of one match, and a player who may read it.
struct Acknowledged {
    std::string token;
    long long move_count = 0;
};

struct LoadResult {
    double seconds = 0;
    long long moves = 0;
    long long refused = 0;  // moves the server refused: should stay 0, the bench only plays legal moves
    bool connection_lost = false;
    std::map<std::string, Acknowledged> acknowledged;  // by match id: the highest move count answered
};

// Plays dice matches at every table at once, one thread and connection per table, as the app does:
// one to three rolls with random holds, then a score in a random open category; a new match when one
// ends. Stops after the given number of moves per table, or when the server goes away.
// `latencies` gets the latency of every submit_move.
LoadResult run_load(std::uint16_t port, const std::vector<Table>& tables, const LoadSettings& settings,
                    LatencyStats& latencies);

}  // namespace tolvani::bench
