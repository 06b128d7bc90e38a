#pragma once

#include <QAbstractButton>

#include "ui/games_catalog.h"

class QLabel;

// A game on the games page: a tappable panel in the game's colour with its picture, its name and who
// can play it.
class GameTile : public QAbstractButton {
    Q_OBJECT
  public:
    static constexpr int MIN_HEIGHT = 300;
    static constexpr double PRESSED_SHADE = 0.88;

    explicit GameTile(const GameInfo& game, QWidget* parent = nullptr);

    QLabel* name_label() const { return _name; }
    QLabel* players_label() const { return _players; }
    // The fill as drawn now, darker while pressed.
    QColor fill() const;

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    static QString _players_text(const GameInfo& game);
    QRectF _icon_area() const;

    GameInfo _game;
    QLabel* _name = nullptr;
    QLabel* _players = nullptr;
};
