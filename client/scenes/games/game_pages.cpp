/*
 * Finds a game's pages by its scene in one shared table, which add fills and the two page
 * functions read; an unknown scene still gets a match page, but no history page.
 */
#include "scenes/games/game_pages.h"

#include "scenes/games/game_placeholder_page.h"

QHash<QString, GamePages::Entry>& GamePages::_table() {
    static QHash<QString, Entry> table;
    return table;
}

bool GamePages::add(const QString& scene, Entry pages) {
    Q_ASSERT_X(!_table().contains(scene), "GamePages::add", "a scene is registered twice");
    _table().insert(scene, std::move(pages));
    return true;
}

Page* GamePages::match_page(const QString& scene, const QString& match_id) {
    const auto pages = _table().constFind(scene);
    if (pages != _table().constEnd()) {
        return pages->match_page(match_id);
    }
    return with_match_id<GamePlaceholderPage>(match_id);
}

Page* GamePages::history_page(const QString& scene, const QString& match_id) {
    const auto pages = _table().constFind(scene);
    // An entry may leave its history factory empty, and calling an empty std::function throws, so
    // it is tested first.
    if (pages == _table().constEnd() || !pages->history_page) {
        return nullptr;
    }
    return pages->history_page(match_id);
}
