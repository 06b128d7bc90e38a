#pragma once

#include <QObject>
#include <QPointF>
#include <QPointer>

class QAbstractScrollArea;
class QMouseEvent;
class QScroller;
class QWidget;

// Drag-to-scroll for a scroll area, by touch or mouse, as on a phone: a press anywhere on its content
// becomes a scroll once the pointer has moved DRAG_THRESHOLD units, and then no longer counts as a tap
// on what was pressed. A release flings the list on; a press during the fling stops it.
class DragScroller : public QObject {
    Q_OBJECT
  public:
    // Lives as long as the area.
    explicit DragScroller(QAbstractScrollArea* area);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    bool _press(QObject* watched, QMouseEvent* event);
    bool _move(QMouseEvent* event);
    void _release(QMouseEvent* event);
    void _start_drag();
    QPointF _on_viewport(QPointF global) const;

    QAbstractScrollArea* _area;
    QScroller* _scroller;
    bool _tracking = false;
    bool _dragging = false;
    QPointer<QWidget> _pressed;
    QPointF _start;
    quint64 _start_time = 0;
};
