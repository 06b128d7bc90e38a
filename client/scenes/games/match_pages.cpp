#include "scenes/games/match_pages.h"

#include <QHash>
#include <functional>

#include "scenes/games/dice/dice_game.h"
#include "scenes/games/game_placeholder_page.h"
#include "ui/games_catalog.h"

namespace {

using MatchPageFactory = std::function<Page*(const QString& match_id)>;

// Apart from the table of games, so that the table does not depend on the pages that play them. A
// game's page adds its row here when it is built.
const QHash<QString, MatchPageFactory> SCENES = {
    {GamesCatalog::DICE_SCENE,
     [](const QString& match_id) -> Page* {
         auto* page = new DiceGamePage;
         page->match_id = match_id;
         return page;
     }},
};

}  // namespace

Page* MatchPages::create(const QString& scene, const QString& match_id) {
    const auto factory = SCENES.constFind(scene);
    if (factory != SCENES.constEnd()) {
        return (*factory)(match_id);
    }
    auto* placeholder = new GamePlaceholderPage;
    placeholder->match_id = match_id;
    return placeholder;
}
