#include "match/move_log.h"

#include <stdexcept>

namespace tolvani::move_log {
namespace {

std::string faces_text(const dice::Dice& dice) {
    std::string text;
    for (int face : dice) {
        text += static_cast<char>('0' + face);
    }
    return text;
}

std::string held_text(const dice::Hold& held) {
    std::string text;
    for (bool flag : held) {
        text += flag ? '1' : '0';
    }
    return text;
}

dice::Roll roll_of(const MoveRow& row) {
    if (row.dice.size() != dice::kDiceCount || row.held.size() != dice::kDiceCount) {
        throw std::runtime_error("move log: malformed roll");
    }
    dice::Roll roll;
    for (int i = 0; i < dice::kDiceCount; ++i) {
        roll.dice[i] = row.dice[i] - '0';
        roll.held[i] = row.held[i] == '1';
    }
    return roll;
}

}  // namespace

MoveRow entry(const dice::State& after, const dice::Move& move, long long number) {
    const dice::Turn& turn = *after.last_turn;
    const dice::Roll& roll = turn.rolls.back();
    MoveRow row{number, turn.player, turn.round, "roll", faces_text(roll.dice), held_text(roll.held), {}, 0};
    if (move.kind == dice::Move::Kind::kScore) {
        row.kind = "score";
        row.category = std::string(dice::category_key(*turn.category));
        row.points = turn.points;
    }
    return row;
}

std::vector<dice::Turn> turns(const std::vector<MoveRow>& moves) {
    std::vector<dice::Turn> turns;
    bool turn_open = false;
    for (const MoveRow& row : moves) {
        if (row.kind == "score") {
            if (!turn_open || !row.category) {
                throw std::runtime_error("move log: score outside a turn");
            }
            turns.back().category = dice::parse_category(*row.category);
            turns.back().points = row.points;
            turn_open = false;
            continue;
        }
        if (!turn_open) {
            turns.push_back(dice::Turn{row.round, row.player, std::nullopt, 0, {}});
            turn_open = true;
        }
        turns.back().rolls.push_back(roll_of(row));
    }
    return turns;
}

}  // namespace tolvani::move_log
