#pragma once

#include "scenes/pages/page.h"

// The turns of one dice match, newest first. The opener sets `match_id` before pushing it.
class DiceHistoryPage : public Page {
    Q_OBJECT
  public:
    using Page::Page;

    QString match_id;

  protected:
    void build() override;
};
