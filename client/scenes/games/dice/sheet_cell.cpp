/*
 * Draws one cell into a painter that the caller goes on using: the kind picks the background,
 * border and text colour, and the text goes on top. The painter's state is saved first and
 * restored last, so one cell's pen, brush and font do not reach the next.
 */
#include "scenes/games/dice/sheet_cell.h"

#include <QPainter>

#include "ui/palette.h"

namespace {

// Stays 3 at every sheet scale, unlike the corners and the text.
constexpr double PREVIEW_BORDER = 3;

QColor text_colour(SheetCell::Kind kind) {
    switch (kind) {
        case SheetCell::Kind::Muted:
            return Palette::MUTED;
        case SheetCell::Kind::Preview:
            return Palette::PRIMARY;
        case SheetCell::Kind::Selected:
            return Qt::white;
        default:
            return Palette::INK;
    }
}

}  // namespace

void SheetCell::paint(QPainter& painter, const QRectF& box, double scale) const {
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::NoBrush);
    QRectF shape = box;
    switch (kind) {
        case Kind::Filled:
            painter.setBrush(Palette::SURFACE_PRESSED);
            break;
        case Kind::Preview:
            painter.setPen(QPen(Palette::PRIMARY, PREVIEW_BORDER));
            painter.setBrush(Palette::SURFACE);
            // The border lies inside the cell.
            shape = box.adjusted(PREVIEW_BORDER / 2, PREVIEW_BORDER / 2, -PREVIEW_BORDER / 2,
                                 -PREVIEW_BORDER / 2);
            break;
        case Kind::Selected:
            painter.setBrush(Palette::PRIMARY);
            break;
        case Kind::Empty:
            painter.setBrush(Palette::SURFACE_HOVER);
            break;
        default:
            break;
    }
    // Plain, Muted and Sum come here with neither pen nor brush, so nothing is drawn behind their
    // text.
    painter.drawRoundedRect(shape, OWN_RADIUS * scale, OWN_RADIUS * scale);
    if (!text.isEmpty()) {
        QFont font = painter.font();
        // A font's pixel size must be above zero, hence the floor of 1; a text size of 26 at scale
        // 0.5 gives 13.
        font.setPixelSize(qMax(1, qRound(text_size * scale)));
        // Own cells and sums read as headings; other players' points as plain text.
        font.setBold(kind != Kind::Plain && kind != Kind::Muted);
        painter.setFont(font);
        painter.setPen(text_colour(kind));
        painter.drawText(box, Qt::AlignCenter, text);
    }
    painter.restore();
}
