/*
 * Shows one recorded die that stays as it was built: the constructor fixes the size, the spoken
 * name and the rendered face, and painting only puts them on screen, with the held slot first so
 * that the die lies on top of it.
 */
#include "scenes/games/dice/die_slot.h"

#include <QPainter>

#include "scenes/games/dice/die_button.h"
#include "ui/palette.h"
#include "ui/svg_image.h"

DieSlot::DieSlot(int face, bool held, int die_size, QWidget* parent)
    : QWidget(parent), _face(face), _held(held) {
    // A die of 40 gives a widget of 52, held or not: 6 on each side, of which the held border
    // covers the outer 3.
    setFixedSize(die_size + 2 * PADDING, die_size + 2 * PADDING);
    setAccessibleName(held ? DieButton::face_word(face) + ", gehalten" : DieButton::face_word(face));
    if (face >= 1 && face <= 6) {
        _die = SvgImage::render(QString(":/assets/images/dice-%1.svg").arg(face), {die_size, die_size});
    }
}

void DieSlot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (_held) {
        // The pen is centred on the outline, so the outline is moved in by half its width.
        const double half = BORDER / 2.0;
        painter.setPen(QPen(Palette::PRIMARY, BORDER));
        painter.setBrush(Palette::PRIMARY_SOFT);
        painter.drawRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), RADIUS, RADIUS);
    }
    if (!_die.isNull()) {
        QRectF place(QPointF(), _die.deviceIndependentSize());
        place.moveCenter(QRectF(rect()).center());
        painter.drawPixmap(place.topLeft(), _die);
    }
}
