#include "scenes/games/dice/sheet_cell.h"

#include <QPainter>

#include "ui/palette.h"

namespace {

constexpr double PREVIEW_BORDER = 3;

}  // namespace

SheetCell::SheetCell(Kind kind, const QString& text, int width, int text_size, QWidget* parent)
    : QWidget(parent), _kind(kind), _text(text), _text_size(text_size) {
    setFixedSize(width, OWN_HEIGHT);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QColor SheetCell::_text_colour() const {
    switch (_kind) {
        case Kind::Muted:
            return Palette::MUTED;
        case Kind::Preview:
            return Palette::PRIMARY;
        case Kind::Selected:
            return Qt::white;
        default:
            return Palette::INK;
    }
}

void SheetCell::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    painter.setPen(Qt::NoPen);
    switch (_kind) {
        case Kind::Filled:
            painter.setBrush(Palette::SURFACE_PRESSED);
            break;
        case Kind::Preview:
            painter.setPen(QPen(Palette::PRIMARY, PREVIEW_BORDER));
            painter.setBrush(Palette::SURFACE);
            break;
        case Kind::Selected:
            painter.setBrush(Palette::PRIMARY);
            break;
        case Kind::Empty:
            painter.setBrush(Palette::SURFACE_HOVER);
            break;
        default:
            painter.setBrush(Qt::NoBrush);
            break;
    }
    const double inset = painter.pen().style() == Qt::NoPen ? 0 : PREVIEW_BORDER / 2;
    painter.drawRoundedRect(box.adjusted(inset, inset, -inset, -inset), OWN_RADIUS, OWN_RADIUS);
    if (_text.isEmpty()) {
        return;
    }
    QFont font = painter.font();
    font.setPixelSize(_text_size);
    // Own cells and sums read as headings; other players' points as plain text.
    font.setBold(_kind != Kind::Plain && _kind != Kind::Muted);
    painter.setFont(font);
    painter.setPen(_text_colour());
    painter.drawText(box, Qt::AlignCenter, _text);
}
