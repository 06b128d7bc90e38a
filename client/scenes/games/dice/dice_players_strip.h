#pragma once

#include <QPointer>
#include <QWidget>

#include "scenes/games/dice/dice_board.h"

class QLabel;

// The players' strip above the sheet of a running match: per player, in match order, the avatar,
// the total and the short name, the player at turn in the primary colour; below it the sentence of
// what the last turn scored. Hidden once the match has ended.
class DicePlayersStrip : public QWidget {
    Q_OBJECT
  public:
    explicit DicePlayersStrip(QWidget* parent = nullptr);

    void show_board(const DiceBoard& board);

  private:
    static QString _last_turn_sentence(const DiceBoard& board);
    QWidget* _players(const DiceBoard& board) const;
    QWidget* _player(const DiceBoard& board, const QString& id) const;

    QPointer<QWidget> _strip;
    QLabel* _sentence = nullptr;
};
