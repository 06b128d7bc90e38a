#include "ui/rounded_panel.h"

#include <QPainter>

RoundedPanel::RoundedPanel(const QColor& fill, double radius, QWidget* parent)
    : QWidget(parent), _fill(fill), _radius(radius) {}

void RoundedPanel::set_image(const QPixmap& image) {
    _image = image;
    update();
}

void RoundedPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(_fill);
    const double radius = qMin(_radius, qMin(width(), height()) / 2.0);
    painter.drawRoundedRect(QRectF(rect()), radius, radius);
    if (!_image.isNull()) {
        QRectF place(QPointF(), _image.deviceIndependentSize());
        place.moveCenter(QRectF(rect()).center());
        painter.drawPixmap(place.topLeft(), _image);
    }
}
