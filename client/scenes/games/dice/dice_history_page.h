#pragma once

#include <QCoroTask>
#include <QHash>
#include <QJsonObject>

#include "scenes/pages/page.h"
#include "services/user_record.h"

// The turns of one dice match with each roll and the dice held for it, newest first under a heading
// per round. The opener sets `match_id` before pushing it. Loads each time it is shown, never on
// notifications: a turn played meanwhile shows when the page is shown again.
class DiceHistoryPage : public Page {
    Q_OBJECT
  public:
    using Page::Page;

    QString match_id;

    void on_shown() override;

    // Only the latest of overlapping loads shows.
    QCoro::Task<> load();

  protected:
    void build() override;

  private:
    void _show_error(const QString& text);
    void _show(const QJsonObject& history);

    QWidget* _list = nullptr;
    QHash<QString, UserRecord> _users;
    int _load_id = 0;
};
