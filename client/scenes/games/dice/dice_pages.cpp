// The dice game's pages in the table of game pages. Its own library, linked whole, so that this
// registration is kept although nothing calls into it.
#include "scenes/games/dice/dice_game.h"
#include "scenes/games/dice/dice_history_page.h"
#include "scenes/games/game_pages.h"
#include "ui/games_catalog.h"

namespace {

[[maybe_unused]] const bool registered =
    GamePages::add(GamesCatalog::DICE_SCENE, {.match_page = &GamePages::with_match_id<DiceGamePage>,
                                              .history_page = &GamePages::with_match_id<DiceHistoryPage>});

}  // namespace
