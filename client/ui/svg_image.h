#pragma once

#include <QColor>
#include <QPixmap>
#include <QSize>
#include <QString>

// Vector images drawn sharp for the screen's pixel ratio.
class SvgImage {
  public:
    // Scaled to fit `fit` with its aspect kept; a null pixmap when the file cannot be read.
    static QPixmap render(const QString& path, QSize fit);
    // The same, every drawn pixel in one colour (icons are drawn in one colour so that they can be).
    static QPixmap tinted(const QString& path, QSize fit, const QColor& colour);

    SvgImage() = delete;
};
