#include "ui/list_column.h"

#include <QAbstractScrollArea>
#include <QChildEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QVBoxLayout>

#include "ui/row.h"

namespace {

// How long one frame may spend showing waiting parts.
constexpr int FRAME_SHARE_MS = 6;
// Nesting from a row up to the scroll area: card, page content, list, inset, scroll area and a spare.
constexpr int LAYOUT_LEVELS = 6;

// A stack of parts, such as a card or a page's content, whose parts are shown one by one; rows, grids
// and other widgets are shown whole.
bool is_container(QWidget* widget) {
    return qobject_cast<QVBoxLayout*>(widget->layout()) && !qobject_cast<Row*>(widget);
}

}  // namespace

ListColumn::ListColumn(QAbstractScrollArea* area, QWidget* parent) : QWidget(parent), _area(area) {
    _next.setSingleShot(true);
    _next.setInterval(0);
    connect(&_next, &QTimer::timeout, this, &ListColumn::_show_next);
}

// A part arrives here when the caller adds it to the list's layout, complete with what it holds.
void ListColumn::childEvent(QChildEvent* event) {
    QWidget::childEvent(event);
    if (event->type() != QEvent::ChildAdded || !event->child()->isWidgetType()) {
        return;
    }
    if (!_frame_open) {
        _frame_open = true;
        _room = _first_screen();
        // The next frame starts a new first screenful.
        QTimer::singleShot(0, this, [this] { _frame_open = false; });
    }
    _waiting.removeIf([this](const QPointer<QWidget>& part) { return _is_dropped(part); });
    auto* part = static_cast<QWidget*>(event->child());
    if (is_container(part)) {
        _take_parts_of(part->layout());
    } else {
        _take_leaf(part);
    }
}

// In the order they will appear, leaves of containers one by one; what the caller hid stays hidden.
void ListColumn::_take_parts_of(QLayout* layout) {
    for (int index = 0; index < layout->count(); ++index) {
        QLayoutItem* item = layout->itemAt(index);
        QWidget* widget = item->widget();
        if (widget && widget->isHidden() && widget->testAttribute(Qt::WA_WState_ExplicitShowHide)) {
            continue;
        }
        if (widget && is_container(widget)) {
            _take_parts_of(widget->layout());
        } else if (widget) {
            _take_leaf(widget);
        } else if (QLayout* nested = item->layout()) {
            _take_parts_of(nested);
        }
    }
}

// Parts that fit the first screenful stay as they are, the others wait hidden.
void ListColumn::_take_leaf(QWidget* part) {
    if (_waiting.isEmpty() && _room > 0) {
        _room -= part->sizeHint().height();
        return;
    }
    part->hide();
    _waiting.append(part);
    _next.start();
    if (part->parentWidget() == this && !_hide_again_posted) {
        // Taking a new child into the list undoes the hide, and the layout shows it in the next turn:
        // hiding it once more in a call posted before that show keeps it waiting.
        _hide_again_posted = true;
        QMetaObject::invokeMethod(this, &ListColumn::_hide_waiting_children, Qt::QueuedConnection);
    }
}

void ListColumn::_hide_waiting_children() {
    _hide_again_posted = false;
    for (const QPointer<QWidget>& part : _waiting) {
        if (part && part->parentWidget() == this) {
            part->hide();
        }
    }
}

// Taken out of the list, or inside something that was hidden meanwhile, such as a replaced list.
bool ListColumn::_is_dropped(QWidget* part) const {
    if (!part || !isAncestorOf(part)) {
        return true;
    }
    for (QWidget* holder = part->parentWidget(); holder != this; holder = holder->parentWidget()) {
        if (holder->isHidden() && holder->testAttribute(Qt::WA_WState_ExplicitShowHide)) {
            return true;
        }
    }
    return false;
}

// Two screens, so that whenever anything waits, what shows already fills the view and the scroll bar
// is there from the first frame; a list built before its page is laid out takes the window's height.
int ListColumn::_first_screen() const {
    return 2 * qMax(_area->viewport()->height(), window()->height());
}

void ListColumn::_show_next() {
    QElapsedTimer frame;
    frame.start();
    while (!_waiting.isEmpty() && frame.elapsed() < FRAME_SHARE_MS) {
        const QPointer<QWidget> part = _waiting.takeFirst();
        if (!_is_dropped(part)) {
            part->show();
        }
    }
    // The new parts are laid out in this frame, from the cards up to the scroll area, so that no
    // frame shows them squeezed into the room of the parts before and a tap finds them where they
    // are drawn.
    for (int level = 0; level < LAYOUT_LEVELS; ++level) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
    if (_waiting.isEmpty()) {
        emit built();
    } else {
        _next.start();
    }
}
