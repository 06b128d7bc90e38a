#include "ui/paintable_widget.h"

#include <QEvent>
#include <QPainter>

PaintableWidget::PaintableWidget(QWidget* parent) : QWidget(parent) {}

QSize PaintableWidget::drawn_size() const {
    return sizeHint().expandedTo(minimumSize()).boundedTo(maximumSize());
}

void PaintableWidget::set_host(QWidget* host) {
    _shown = !(testAttribute(Qt::WA_WState_ExplicitShowHide) && testAttribute(Qt::WA_WState_Hidden));
    setParent(host);
    QWidget::setVisible(false);
    _host = host;
}

// Shown as a widget of its own, a hosted part would sit unplaced over its host's corner.
void PaintableWidget::setVisible(bool visible) {
    if (!_host) {
        QWidget::setVisible(visible);
        return;
    }
    _shown = visible;
    changed();
}

// A hosted part is never shown, so the style sheet's polish would only cost time.
bool PaintableWidget::event(QEvent* event) {
    if (event->type() == QEvent::Polish && _host) {
        return true;
    }
    return QWidget::event(event);
}

void PaintableWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, rect());
}

void PaintableWidget::changed() {
    if (auto* outer = qobject_cast<PaintableWidget*>(_host.data())) {
        outer->changed();
        return;
    }
    if (_host) {
        _host->updateGeometry();
        _host->update();
        return;
    }
    updateGeometry();
    update();
}
