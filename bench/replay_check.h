#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "load_run.h"

namespace tolvani::bench {

struct ReplayReport {
    long long matches = 0;
    long long moves = 0;
    long long mismatched = 0;  // history and stored state disagree
    long long lost = 0;        // the stored move count is below an acknowledged one
    long long unanswered = 0;  // applied moves whose answer never arrived (a crash in flight)
};

// Replays every match's history through the dice rules and compares the outcome with the stored match:
// sheets, points, held dice, move count and status; and the move count with what was acknowledged.
ReplayReport check_matches(std::uint16_t port, const std::map<std::string, Acknowledged>& acknowledged);

}  // namespace tolvani::bench
