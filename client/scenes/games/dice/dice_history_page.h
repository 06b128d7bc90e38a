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
    static constexpr int MINI_DIE = 54;
    static constexpr int AVATAR_SIZE = 56;

    using Page::Page;

    QString match_id;

    void on_shown() override;

    // Only the latest of overlapping loads shows.
    QCoro::Task<> load();

  protected:
    void build() override;

  private:
    friend class TestDiceHistoryPage;

    void _show_error(const QString& text);
    // A MatchHistory: its history may be null.
    void _show(const QJsonObject& history);
    QWidget* _fairness_card(const QJsonObject& history) const;
    QWidget* _turn_card(const QJsonObject& turn) const;
    QWidget* _head_line(const QJsonObject& turn) const;
    QWidget* _roll_row(int number, const QJsonObject& roll) const;
    QString _player_name(const QString& player_id) const;

    QWidget* _list = nullptr;
    QHash<QString, UserRecord> _users;
    int _load_id = 0;
};
