#pragma once

#include <QAbstractButton>

class QPropertyAnimation;

// One die of the tray: its face in the die's own colours (never greyed, also when it cannot be
// tapped), the held look with its lock badge, a tilt and a scale about its centre for the roll, and
// a German name for screen readers. A dimmed die shows the previous turn's face, which it names as
// such.
class DieButton : public QAbstractButton {
    Q_OBJECT
    Q_PROPERTY(double scale READ scale WRITE set_scale)
  public:
    // Room around the die for the lock badge, which reaches a little beyond the die's corner.
    static constexpr int BADGE_OVERHANG = 6;
    // The badge, corners and margins at this size of the die; they follow its size.
    static constexpr int DESIGN_SIZE = 120;
    static constexpr int BADGE_SIZE = 40;
    static constexpr double POP_SCALE = 1.15;
    static constexpr int POP_MS = 180;

    // index counts from 0; the name says "Würfel 1" for it.
    DieButton(int index, int size, QWidget* parent = nullptr);

    int size() const { return _size; }
    // The square's side; the tray sets it from its width.
    void set_size(int size);

    int face() const { return _face; }
    double tilt() const { return _tilt; }
    double scale() const { return _scale; }
    bool held() const { return _held; }
    bool dimmed() const { return _dimmed; }

    // 0 is a die not yet rolled.
    void set_face(int face);
    // A passing face of the roll animation: drawn, but not named, since only the roll's answer says
    // how the die falls; until then the die reads as being rolled.
    void tumble(int face, double radians);
    void set_tilt(double radians);
    void set_scale(double scale);
    void set_held(bool held);
    void set_dimmed(bool dimmed);
    // Grows to POP_SCALE at once and eases back to its size with an overshoot.
    void pop();

    static QString face_word(int face);

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QRectF _square() const;
    void _draw_held_look(QPainter& painter) const;
    void _draw_focus_ring(QPainter& painter) const;
    void _draw_face(QPainter& painter) const;
    void _name_for_screen_readers();
    void _make_badge();
    double _design_share(double design) const { return design * _size / DESIGN_SIZE; }

    int _index;
    int _size;
    int _face = 0;
    double _tilt = 0;
    double _scale = 1;
    bool _held = false;
    bool _dimmed = false;
    bool _tumbling = false;
    QWidget* _badge = nullptr;
    QPropertyAnimation* _pop = nullptr;
};
