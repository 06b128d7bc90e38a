#pragma once

#include <QList>

#include "ui/paintable_widget.h"

// Parts that a row draws side by side in one of its places, such as a rank before an avatar; each
// part vertically centred, with a fixed gap between them. Lets taps through.
class PaintedLine : public PaintableWidget {
    Q_OBJECT
  public:
    PaintedLine(const QList<PaintableWidget*>& parts, int spacing, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    void paint(QPainter& painter, const QRect& area) const override;

  private:
    QList<PaintableWidget*> _parts;
    int _spacing;
};
