#pragma once

#include <optional>
#include <string>

namespace tolvani {

// One move of the move log, the record from which a match's history is read. Its columns beyond the
// number and the player are the game's to fill: dice rolls fill all of them, simpler games fewer.
struct MoveRow {
    long long number = 0;  // the match's move count after this move
    std::string player;
    int round = 0;
    std::string kind;  // e.g. "roll" or "score"
    std::string dice;  // faces as digits, e.g. "31456"
    std::string held;  // flags as digits, e.g. "01001"
    std::optional<std::string> category;
    int points = 0;
    std::string client_seed{};  // a roll's, as the app sent it; empty for other moves and older apps
};

}  // namespace tolvani
