#pragma once

#include <QHash>
#include <QJsonObject>
#include <QList>

#include "services/user_record.h"

class QWidget;

// What the history page lists for a MatchHistory, newest first: the fairness verdict of a finished
// match, a heading per round and a card per turn with each roll and the dice held for it; the empty
// state when there are no turns. Its history may be null.
class DiceHistoryCards {
  public:
    static constexpr int MINI_DIE = 54;
    static constexpr int AVATAR_SIZE = 56;

    explicit DiceHistoryCards(QHash<QString, UserRecord> users);

    QList<QWidget*> build(const QJsonObject& history) const;

  private:
    QWidget* _fairness_card(const QJsonObject& history) const;
    QWidget* _turn_card(const QJsonObject& turn) const;
    QWidget* _head_line(const QJsonObject& turn) const;
    QWidget* _roll_row(int number, const QJsonObject& roll) const;
    QString _player_name(const QString& player_id) const;

    QHash<QString, UserRecord> _users;
};
