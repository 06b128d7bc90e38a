// The games on offer, by id.
#include "match/game_registry.h"

#include <gtest/gtest.h>

#include "match/games/dice/dice_game.h"
#include "match/games/duel/duel_game.h"

namespace tolvani::testing {
namespace {

// Registers two games under different ids, then tries a second DiceGame: that add must throw
// std::logic_error and leave the earlier pointer from find valid, while an unknown id gives
// nullptr.
TEST(GameRegistry, RefusesASecondGameWithTheSameId) {
    GameRegistry games;
    games.add(std::make_unique<dice::DiceGame>());
    games.add(std::make_unique<duel::DuelGame>());
    const Game* dice = games.find("dice");
    EXPECT_THROW(games.add(std::make_unique<dice::DiceGame>()), std::logic_error);
    EXPECT_EQ(games.find("dice"), dice) << "the first registration stays";
    EXPECT_EQ(games.find("duel")->id(), "duel");
    EXPECT_EQ(games.find("chess"), nullptr);
}

}  // namespace
}  // namespace tolvani::testing
