// The four-in-a-row game's pages in the table of game pages. Its own library, linked whole, so that
// this registration is kept although nothing calls into it.
#include "scenes/games/connect_four/connect_four_history_page.h"
#include "scenes/games/connect_four/connect_four_page.h"
#include "scenes/games/game_pages.h"
#include "ui/games_catalog.h"

namespace {

[[maybe_unused]] const bool registered = GamePages::add(
    GamesCatalog::CONNECT_FOUR_SCENE, {.match_page = &GamePages::with_match_id<ConnectFourPage>,
                                       .history_page = &GamePages::with_match_id<ConnectFourHistoryPage>});

}  // namespace
