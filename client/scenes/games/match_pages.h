#pragma once

#include <QString>

class Page;

// The match page of each game, by the catalogue's `scene` of the game.
class MatchPages {
  public:
    // The game's own page with its match id set; the placeholder page for a game without one.
    static Page* create(const QString& scene, const QString& match_id);

    MatchPages() = delete;
};
