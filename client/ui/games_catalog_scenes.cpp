#include "scenes/games/dice/dice_game.h"
#include "ui/games_catalog.h"

// Apart from the table of games, so that the table does not depend on the pages that play them. A
// game's page adds its row here when it is built.
const QHash<QString, GamesCatalog::SceneFactory> GamesCatalog::SCENES = {
    {DICE_SCENE,
     [](const QString& match_id) -> Page* {
         auto* page = new DiceGamePage;
         page->match_id = match_id;
         return page;
     }},
};
