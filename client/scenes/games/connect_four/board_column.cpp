/*
 * An otherwise invisible button over one board column: it spells its number and free cells as its
 * name and paints nothing but a ring while it has the focus.
 */
#include "scenes/games/connect_four/board_column.h"

#include <QPainter>

#include "ui/palette.h"

namespace {

constexpr int FOCUS_RING_WIDTH = 4;
constexpr int FOCUS_RING_RADIUS = 12;

}  // namespace

BoardColumn::BoardColumn(int column, QWidget* parent) : QAbstractButton(parent), _column(column) {
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    set_free_cells(0);
}

void BoardColumn::set_free_cells(int free) {
    const QString state = free == 0 ? "voll" : free == 1 ? "noch 1 frei" : QString("noch %1 frei").arg(free);
    const QString name = QString("Spalte %1, %2").arg(_column + 1).arg(state);
    setAccessibleName(name);
    setText(name);
}

void BoardColumn::paintEvent(QPaintEvent*) {
    if (!hasFocus()) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen ring(Palette::PRIMARY, FOCUS_RING_WIDTH);
    painter.setPen(ring);
    painter.setBrush(Qt::NoBrush);
    // The pen is centred on its path, so half its width, 2 of 4 pixels, comes off each side to
    // keep the ring inside the widget.
    const double inset = FOCUS_RING_WIDTH / 2.0;
    painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), FOCUS_RING_RADIUS,
                            FOCUS_RING_RADIUS);
}
