/*
 * Draws SVG files into pixmaps and keeps them in Qt's application-wide pixmap cache. Both public
 * calls build a key from what shapes the picture and draw only when the cache has no entry for it.
 * Tinting recolours a fresh plain drawing, not a cached one.
 */
#include "ui/svg_image.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPixmapCache>
#include <QSvgRenderer>
#include <functional>

namespace {

// An invalid colour leaves its field empty, so the plain picture of a file never shares an entry
// with a tinted one.
QString cache_key(const QString& path, QSize fit, const QColor& colour) {
    return QString("svg:%1:%2x%3:%4:%5")
        .arg(path)
        .arg(fit.width())
        .arg(fit.height())
        .arg(colour.isValid() ? colour.name(QColor::HexArgb) : QString())
        .arg(qApp->devicePixelRatio());
}

// Lists draw the same few badges hundreds of times: each image is parsed and drawn once and then
// shared, which saves the time and the memory of a copy per badge.
QPixmap cached(const QString& key, const std::function<QPixmap()>& draw) {
    QPixmap pixmap;
    if (!QPixmapCache::find(key, &pixmap)) {
        pixmap = draw();
        QPixmapCache::insert(key, pixmap);
    }
    return pixmap;
}

QPixmap draw(const QString& path, QSize fit) {
    QSvgRenderer renderer(path);
    if (!renderer.isValid()) {
        return {};
    }
    const qreal ratio = qApp->devicePixelRatio();
    // A 24x12 picture fitted to 44x44 becomes 44x22, and at ratio 2 takes 88x44 pixels.
    const QSize size = renderer.defaultSize().scaled(fit, Qt::KeepAspectRatio);
    QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
    // A new QImage starts with uninitialised pixels.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    painter.end();
    image.setDevicePixelRatio(ratio);
    return QPixmap::fromImage(image);
}

QPixmap draw_tinted(const QString& path, QSize fit, const QColor& colour) {
    QPixmap pixmap = draw(path, fit);
    QPainter painter(&pixmap);
    // SourceIn scales the fill by the alpha already there, so the shape and its soft edges stay.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(QRectF(QPointF(), pixmap.deviceIndependentSize()), colour);
    return pixmap;
}

}  // namespace

QPixmap SvgImage::render(const QString& path, QSize fit) {
    return cached(cache_key(path, fit, {}), [&] { return draw(path, fit); });
}

QPixmap SvgImage::tinted(const QString& path, QSize fit, const QColor& colour) {
    return cached(cache_key(path, fit, colour), [&] { return draw_tinted(path, fit, colour); });
}
