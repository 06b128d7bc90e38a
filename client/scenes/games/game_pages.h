#pragma once

#include <QHash>
#include <QString>
#include <functional>

class Page;

// The pages of each game that has its own, keyed by the catalogue's `scene` of the game. Each game's
// folder under scenes/games/ registers its pages while the program starts, so that nothing outside
// that folder names the game.
class GamePages {
  public:
    // Makes the page with its match id set.
    using Factory = std::function<Page*(const QString& match_id)>;
    struct Entry {
        Factory match_page;
        Factory history_page{};  // none: the game shows no move history
    };

    // For a static initialiser in the game's folder, hence the result; a scene is registered once.
    static bool add(const QString& scene, Entry pages);
    // The game's own page, or the placeholder page of a game without one.
    static Page* match_page(const QString& scene, const QString& match_id);
    // Null when the game has no history page.
    static Page* history_page(const QString& scene, const QString& match_id);

    // The factory of a page type whose input is its `match_id`.
    template <class PageType>
    static Page* with_match_id(const QString& match_id) {
        auto* page = new PageType;
        page->match_id = match_id;
        return page;
    }

    GamePages() = delete;

  private:
    // Made on first use, so that registrations in other files find it whatever their order.
    static QHash<QString, Entry>& _table();
};
