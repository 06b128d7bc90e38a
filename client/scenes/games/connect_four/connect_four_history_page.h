#pragma once

#include <QCoroTask>
#include <QHash>
#include <QJsonObject>

#include "scenes/pages/page.h"
#include "services/user_record.h"

// Every drop of one four-in-a-row match, newest first: who dropped and into which column. The opener
// sets `match_id` before pushing it; it loads each time it is shown.
class ConnectFourHistoryPage : public Page {
    Q_OBJECT
  public:
    static constexpr int AVATAR_SIZE = 56;

    using Page::Page;

    QString match_id;

    void on_shown() override;

  protected:
    void build() override;

  private:
    // Only the latest of overlapping loads shows.
    QCoro::Task<> _load();
    void _show(const QJsonObject& history);

    QWidget* _list = nullptr;
    QHash<QString, UserRecord> _users;
    int _load_id = 0;
};
