/*
 * Renders the widget to a pixmap, masks it with an antialiased rounded rectangle and paints the
 * result in its place.
 */
#include "ui/rounded_clip.h"

#include <QPainter>

RoundedClip::RoundedClip(double radius, QObject* parent) : QGraphicsEffect(parent), _radius(radius) {}

// Only the part on the device is drawn, so a long card in a list costs what is visible of it.
void RoundedClip::draw(QPainter* painter) {
    QPoint offset;
    const QPixmap source = sourcePixmap(Qt::DeviceCoordinates, &offset, QGraphicsEffect::NoPad);
    if (source.isNull()) {
        return;
    }
    // The pixmap's top left lies at offset on the device, so the shape is mapped there and shifted
    // back.
    const QRectF shape =
        painter->worldTransform().mapRect(sourceBoundingRect(Qt::LogicalCoordinates)).translated(-offset);
    QPixmap clipped(source.size());
    clipped.setDevicePixelRatio(source.devicePixelRatio());
    clipped.fill(Qt::transparent);
    QPainter mask(&clipped);
    mask.setRenderHint(QPainter::Antialiasing);
    mask.setPen(Qt::NoPen);
    mask.setBrush(Qt::black);
    mask.drawRoundedRect(shape, _radius, _radius);
    // Keeps the source only as far as the mask beneath is opaque, which smooths the edges.
    mask.setCompositionMode(QPainter::CompositionMode_SourceIn);
    mask.drawPixmap(0, 0, source);
    mask.end();

    const QTransform world = painter->worldTransform();
    // offset is in device coordinates already; the transform must not move it again.
    painter->setWorldTransform(QTransform());
    painter->drawPixmap(offset, clipped);
    painter->setWorldTransform(world);
}
