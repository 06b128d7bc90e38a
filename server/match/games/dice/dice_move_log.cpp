/*
 * Converts between dice turns and the flat rows of the move log. entry() writes one row for a move
 * just applied, and turns() folds the rows back into turns, so both must agree on the text of dice
 * and holds. Rows have to arrive in playing order, because a turn is recognised only by its
 * closing score row.
 */
#include "match/games/dice/dice_move_log.h"

#include <stdexcept>

namespace tolvani::dice::move_log {
namespace {

std::string faces_text(const Dice& dice) {
    std::string text;
    for (int face : dice) {
        // One character per die, so a face must be a single digit: 1, 3, 6 becomes "136".
        text += static_cast<char>('0' + face);
    }
    return text;
}

std::string held_text(const Hold& held) {
    std::string text;
    for (bool flag : held) {
        text += flag ? '1' : '0';
    }
    return text;
}

Roll roll_of(const MoveRow& row) {
    // The lengths are checked first, as the loop indexes both strings up to kDiceCount.
    if (row.dice.size() != kDiceCount || row.held.size() != kDiceCount) {
        throw std::runtime_error("move log: malformed roll");
    }
    Roll roll;
    for (int i = 0; i < kDiceCount; ++i) {
        roll.dice[i] = row.dice[i] - '0';
        roll.held[i] = row.held[i] == '1';
    }
    return roll;
}

}  // namespace

// Needs the state after the move, with a last turn that has at least one roll. A score row repeats
// the dice of that turn's final roll.
MoveRow entry(const State& after, const Move& move, long long number) {
    const Turn& turn = *after.last_turn;
    const Roll& roll = turn.rolls.back();
    MoveRow row{number, turn.player, turn.round, "roll", faces_text(roll.dice), held_text(roll.held), {}, 0};
    if (move.kind == Move::Kind::kScore) {
        row.kind = "score";
        row.category = std::string(category_key(*turn.category));
        row.points = turn.points;
    }
    return row;
}

std::vector<Turn> turns(const std::vector<MoveRow>& moves) {
    std::vector<Turn> turns;
    bool turn_open = false;
    for (const MoveRow& row : moves) {
        if (row.kind == "score") {
            if (!turn_open || !row.category) {
                throw std::runtime_error("move log: score outside a turn");
            }
            turns.back().category = parse_category(*row.category);
            turns.back().points = row.points;
            turn_open = false;
            continue;
        }
        if (!turn_open) {
            // The first roll row opens the turn and supplies its round and player. If the log ends
            // before a score row, the turn stays in the result without a category and with 0
            // points.
            turns.push_back(Turn{row.round, row.player, std::nullopt, 0, {}});
            turn_open = true;
        }
        turns.back().rolls.push_back(roll_of(row));
    }
    return turns;
}

}  // namespace tolvani::dice::move_log
