#pragma once

#include <QWidget>

// One die of a recorded roll: its face, and behind it a highlighted slot when the die was held. The
// slot is the same size either way, so the die never moves. Its name says the face and the hold.
class DieSlot : public QWidget {
    Q_OBJECT
  public:
    static constexpr int BORDER = 3;
    static constexpr int RADIUS = 14;
    static constexpr int PADDING = 6;

    // A face outside 1 to 6 draws no die.
    DieSlot(int face, bool held, int die_size, QWidget* parent = nullptr);

    int face() const { return _face; }
    bool held() const { return _held; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    int _face;
    bool _held;
    QPixmap _die;
};
