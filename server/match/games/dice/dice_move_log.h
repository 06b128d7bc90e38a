#pragma once

#include <vector>

#include "match/games/dice/dice_play.h"
#include "match/move_row.h"

// The move log: one row per move, written with the move and read back as the match's turns.
namespace tolvani::dice::move_log {

// The row for `move`, just applied to `after` as move number `number`.
MoveRow entry(const State& after, const Move& move, long long number);

// The turns that the rows make up, oldest first; the last one may still be running.
std::vector<Turn> turns(const std::vector<MoveRow>& moves);

}  // namespace tolvani::dice::move_log
