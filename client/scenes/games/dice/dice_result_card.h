#pragma once

#include <QPointer>
#include <QWidget>

#include "scenes/games/dice/dice_board.h"

// How a match ended, above its sheet: for a finished match the title, the places with their ties
// and the rematch button; for a cancelled one the sentence of who cancelled. Hidden while the match
// runs.
class DiceResultCard : public QWidget {
    Q_OBJECT
  public:
    explicit DiceResultCard(QWidget* parent = nullptr);

    void show_board(const DiceBoard& board);

  signals:
    void rematch_tapped();

  private:
    QWidget* _result(const DiceBoard& board);
    static QWidget* _cancel_text(const DiceBoard& board);
    static int _place_of(const DiceBoard& board, const QString& user_id);
    static QString _title(const DiceBoard& board);

    QPointer<QWidget> _shown;
};
