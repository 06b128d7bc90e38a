/*
 * Measures and paints hosted parts from left to right. sizeHint and paint both rely on drawn_size,
 * so the width asked for is the width used. As the parts' host, the line passes their changes on
 * to its own host.
 */
#include "ui/painted_line.h"

PaintedLine::PaintedLine(const QList<PaintableWidget*>& parts, int spacing, QWidget* parent)
    : PaintableWidget(parent), _parts(parts), _spacing(spacing) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    for (PaintableWidget* part : _parts) {
        part->set_host(this);
    }
}

QSize PaintedLine::sizeHint() const {
    // Starts with the gaps between parts: three parts at spacing 8 give 16.
    QSize size(_spacing * (int(_parts.size()) - 1), 0);
    for (const PaintableWidget* part : _parts) {
        const QSize part_size = part->drawn_size();
        size.setWidth(size.width() + part_size.width());
        size.setHeight(qMax(size.height(), part_size.height()));
    }
    return size;
}

void PaintedLine::paint(QPainter& painter, const QRect& area) const {
    int left = area.left();
    for (const PaintableWidget* part : _parts) {
        const QSize size = part->drawn_size();
        // A part 20 high in an area of 50 starts 15 below its top.
        part->paint(painter, QRect(QPoint(left, area.top() + (area.height() - size.height()) / 2), size));
        left += size.width() + _spacing;
    }
}
