#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include "scenes/games/dice/dice_board.h"

class QGridLayout;
class ReservedLabel;

// The players' strip above the sheet of a running match: per player, in match order, the avatar,
// the total and the short name, the player at turn in the primary colour; below it the sentence of
// what the last turn scored, whose room stays when it goes. The players wrap onto a second line
// where one is too narrow. Hidden once the match has ended.
class DicePlayersStrip : public QWidget {
    Q_OBJECT
  public:
    explicit DicePlayersStrip(QWidget* parent = nullptr);

    void show_board(const DiceBoard& board);

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    QWidget* _player(const DiceBoard& board, const QString& id) const;
    // As many players on a line as fit the width.
    void _place_players();
    static QString _last_turn_sentence(const DiceBoard& board);
    // The longest sentences the match can have, one per player.
    static QStringList _longest_sentences(const DiceBoard& board);

    QPointer<QWidget> _players;
    QList<QWidget*> _items;
    int _per_line = 0;
    ReservedLabel* _sentence = nullptr;
};
