/*
 * Fills a grid with one tile per game, in the order of the catalogue's ids, and opens a new match
 * page for the tapped one. The game's id is what links the two: it is captured by the tile's click
 * handler and handed to the new page.
 */
#include "scenes/pages/games_page.h"

#include <QGridLayout>
#include <QLabel>
#include <QLayout>

#include "scenes/pages/game_tile.h"
#include "scenes/pages/navigator.h"
#include "scenes/pages/new_match_page.h"
#include "ui/games_catalog.h"
#include "ui/ui.h"

namespace {

constexpr int TILE_SPACING = 16;

}  // namespace

QString GamesPage::page_title() const {
    return "Spiele";
}

// Both columns share the width, so a single tile fills only its own column.
void GamesPage::build() {
    QWidget* list = UI::scroll_list(this);
    auto* tiles = new QWidget;
    auto* grid = new QGridLayout(tiles);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(TILE_SPACING);
    for (int column = 0; column < COLUMNS; ++column) {
        grid->setColumnStretch(column, 1);
    }
    const QStringList ids = GamesCatalog::ids();
    for (int index = 0; index < ids.size(); ++index) {
        const QString id = ids[index];
        const GameInfo game = GamesCatalog::get_game(id);
        auto* tile = new GameTile(game);
        connect(tile, &GameTile::clicked, this, [this, id] { _open_new_match(id); });
        // Tiles fill the rows from left to right: with two columns, index 3 lands in row 1, column
        // 1.
        grid->addWidget(tile, index / COLUMNS, index % COLUMNS);
    }
    list->layout()->addWidget(tiles);

    auto* more = new QLabel("Weitere Spiele sind in Arbeit.");
    UI::set_variant(more, "MutedLabel");
    more->setAlignment(Qt::AlignCenter);
    list->layout()->addWidget(more);
}

void GamesPage::_open_new_match(const QString& game_id) {
    auto* page = new NewMatchPage;
    // Set before the push, so the page knows its game by the time the navigator receives it.
    page->game_id = game_id;
    shell()->push(page);
}
