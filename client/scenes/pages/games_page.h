#pragma once

#include "scenes/pages/page.h"

// The second tab, "Spiele": a tile per game of the catalogue; a tap opens the new match page for it.
// Built once and never reloaded.
class GamesPage : public Page {
    Q_OBJECT
  public:
    static constexpr int COLUMNS = 2;

    using Page::Page;

    QString page_title() const override;

  protected:
    void build() override;

  private:
    void _open_new_match(const QString& game_id);
};
