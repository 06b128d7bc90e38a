#pragma once

#include <QColor>
#include <QPixmap>

#include "ui/paintable_widget.h"

// A panel filled with one colour and rounded corners, with an optional image in its centre.
class RoundedPanel : public PaintableWidget {
    Q_OBJECT
  public:
    // A radius of half the panel's smaller side or more draws it fully round.
    RoundedPanel(const QColor& fill, double radius, QWidget* parent = nullptr);

    const QColor& fill() const { return _fill; }
    void set_image(const QPixmap& image);

    void paint(QPainter& painter, const QRect& area) const override;

  private:
    QColor _fill;
    double _radius;
    QPixmap _image;
};
