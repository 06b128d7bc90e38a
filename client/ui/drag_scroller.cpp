#include "ui/drag_scroller.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QLineF>
#include <QMouseEvent>
#include <QScroller>

#include "ui/ui.h"

DragScroller::DragScroller(QAbstractScrollArea* area)
    : QObject(area), _area(area), _scroller(QScroller::scroller(area->viewport())) {
    // The threshold is ours; once past it the list follows the pointer at once.
    QScrollerProperties properties = _scroller->scrollerProperties();
    properties.setScrollMetric(QScrollerProperties::DragStartDistance, 0.0);
    properties.setScrollMetric(QScrollerProperties::HorizontalOvershootPolicy,
                               QVariant::fromValue(QScrollerProperties::OvershootAlwaysOff));
    _scroller->setScrollerProperties(properties);
    // Presses reach the rows before the list, so the list watches them on their way.
    qApp->installEventFilter(this);
}

bool DragScroller::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress:
            return _press(watched, static_cast<QMouseEvent*>(event));
        case QEvent::MouseMove:
            return _move(static_cast<QMouseEvent*>(event));
        case QEvent::MouseButtonRelease:
            _release(static_cast<QMouseEvent*>(event));
            return false;
        default:
            return false;
    }
}

// A press that a child ignores passes here once more on its way up; only its first receiver counts.
bool DragScroller::_press(QObject* watched, QMouseEvent* event) {
    auto* widget = qobject_cast<QWidget*>(watched);
    QWidget* viewport = _area->viewport();
    const bool passing_up = _tracking && event->timestamp() == _start_time;
    if (passing_up || event->button() != Qt::LeftButton || !widget ||
        (widget != viewport && !viewport->isAncestorOf(widget))) {
        return false;
    }
    _tracking = true;
    _dragging = false;
    _pressed = widget;
    _start = event->globalPosition();
    _start_time = event->timestamp();
    const bool catching_fling = _scroller->state() == QScroller::Scrolling;
    if (catching_fling) {
        _scroller->stop();
    }
    return catching_fling;
}

bool DragScroller::_move(QMouseEvent* event) {
    if (!_tracking) {
        return false;
    }
    if (!_dragging) {
        if (QLineF(_start, event->globalPosition()).length() < UI::DRAG_THRESHOLD) {
            return false;
        }
        _start_drag();
    }
    _scroller->handleInput(QScroller::InputMove, _on_viewport(event->globalPosition()), event->timestamp());
    return true;
}

void DragScroller::_release(QMouseEvent* event) {
    if (!_tracking || event->button() != Qt::LeftButton) {
        return;
    }
    if (_dragging) {
        _scroller->handleInput(QScroller::InputRelease, _on_viewport(event->globalPosition()),
                               event->timestamp());
    }
    _tracking = false;
    _dragging = false;
}

// Buttons that the press had pushed down are let go, so that the release taps nothing.
void DragScroller::_start_drag() {
    _dragging = true;
    for (QWidget* widget = _pressed; widget && widget != _area; widget = widget->parentWidget()) {
        if (auto* button = qobject_cast<QAbstractButton*>(widget); button && button->isDown()) {
            button->setDown(false);
        }
    }
    _scroller->handleInput(QScroller::InputPress, _on_viewport(_start), _start_time);
}

QPointF DragScroller::_on_viewport(QPointF global) const {
    return _area->viewport()->mapFromGlobal(global);
}
