#pragma once

#include <QAbstractButton>
#include <QColor>

// One choice of the avatar picker: a colour disc or a motif tile, ringed while it is checked, the
// chosen one. It paints itself, so that it looks the same resting, hovered, pressed and focused.
class AvatarChoiceButton : public QAbstractButton {
    Q_OBJECT
  public:
    enum class Shape { Disc, Tile };

    static constexpr int DISC_DIAMETER = 68;
    static constexpr int TILE_MIN_HEIGHT = 112;
    static constexpr int EMOJI_SIZE = 56;
    static constexpr int RING_WIDTH = 6;

    AvatarChoiceButton(Shape shape, const QColor& fill, const QString& emoji = {}, QWidget* parent = nullptr);

    Shape shape() const { return _shape; }

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void _paint_disc(QPainter& painter) const;
    void _paint_tile(QPainter& painter) const;
    void _paint_focus(QPainter& painter) const;

    Shape _shape;
    QColor _fill;
};
