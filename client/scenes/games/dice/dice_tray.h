#pragma once

#include <QFrame>
#include <QList>

#include "scenes/games/dice/dice_board.h"
#include "ui/elided_button.h"

class DieButton;
class QLabel;
class QVBoxLayout;
class ReservedLabel;

// The dice tray below the scrolling content: the five dice, the roll and score buttons, the status
// line and the info line. Built once, so that the dice keep their faces and tilts between
// renderings, which the roll animation needs. It shows only for an active match.
class DiceTray : public QFrame {
    Q_OBJECT
  public:
    // The dice follow the tray's width between these sizes; a finger still hits the smallest.
    static constexpr int DIE_SIZE = 120;
    static constexpr int MIN_DIE_SIZE = 44;

    explicit DiceTray(QWidget* parent = nullptr);

    // Leaves the faces alone while the board's roll animation runs.
    void show_board(const DiceBoard& board);
    // One tick of the roll animation: the dice not held get a random face and tilt.
    void tumble(const DiceBoard::Holds& hold);
    void stand_upright();
    // The buttons and gaps follow the page's height, so that a short window keeps room for the sheet.
    void fit_height(double scale);
    // After a roll's answer: the dice that were not held pop.
    void pop(const DiceBoard::Holds& hold);

    const QList<DieButton*>& dice() const { return _dice; }
    ElidedButton* roll_button() const { return _roll_button; }
    ElidedButton* score_button() const { return _score_button; }
    QLabel* status_line() const { return _status_line; }
    QLabel* info_line() const;

  signals:
    void die_tapped(int die);
    void roll_tapped();
    void score_tapped();

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void _show_dice(const DiceBoard& board);
    void _show_roll_button(const DiceBoard& board);
    void _show_score_button(const DiceBoard& board);
    static QList<int> _shown_faces(const DiceBoard& board, bool& last_turn_dice);
    static QString _score_button_text(const DiceBoard& board);
    static QString _status_text(const DiceBoard& board);
    static QString _info_text(const DiceBoard& board);

    QList<DieButton*> _dice;
    QVBoxLayout* _column = nullptr;
    QWidget* _buttons = nullptr;
    ElidedButton* _roll_button = nullptr;
    ElidedButton* _score_button = nullptr;
    QLabel* _status_line = nullptr;
    ReservedLabel* _info_line = nullptr;
};
