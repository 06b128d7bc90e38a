#pragma once

#include <vector>

#include "match/dice_game.h"
#include "match/match_repository.h"

// The move log: one row per move, written with the move and read back as the match's turns.
namespace tolvani::move_log {

// The row for `move`, just applied to `after` as move number `number`.
MoveRow entry(const dice::State& after, const dice::Move& move, long long number);

// The turns that the rows make up, oldest first; the last one may still be running.
std::vector<dice::Turn> turns(const std::vector<MoveRow>& moves);

}  // namespace tolvani::move_log
