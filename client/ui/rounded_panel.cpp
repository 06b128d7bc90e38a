/*
 * Paints a filled rounded rectangle and, over its centre, the image at its own size, unscaled.
 */
#include "ui/rounded_panel.h"

#include <QPainter>

RoundedPanel::RoundedPanel(const QColor& fill, double radius, QWidget* parent)
    : PaintableWidget(parent), _fill(fill), _radius(radius) {}

void RoundedPanel::set_image(const QPixmap& image) {
    _image = image;
    changed();
}

void RoundedPanel::paint(QPainter& painter, const QRect& area) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(_fill);
    // Capped at half the shorter side: 22 in an area 60 by 30 becomes 15.
    const double radius = qMin(_radius, qMin(area.width(), area.height()) / 2.0);
    painter.drawRoundedRect(QRectF(area), radius, radius);
    if (!_image.isNull()) {
        // Logical size, so a high-density pixmap is centred correctly.
        QRectF place(QPointF(), _image.deviceIndependentSize());
        place.moveCenter(QRectF(area).center());
        painter.drawPixmap(place.topLeft(), _image);
    }
    painter.restore();
}
