#pragma once

#include <QStringList>

#include "scenes/pages/page.h"

// Starts a match of one game, alone or with chosen friends. The opener sets `game_id` and, if
// wanted, `preselected` (user ids) before pushing it.
class NewMatchPage : public Page {
    Q_OBJECT
  public:
    using Page::Page;

    QString game_id;
    QStringList preselected;

  protected:
    void build() override;
};
