#include "ui/list_column.h"

#include <QAbstractScrollArea>
#include <QChildEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QVBoxLayout>

#include "ui/card.h"
#include "ui/row.h"

namespace {

// How long one frame may spend showing waiting parts, laying them out included.
constexpr double FRAME_SHARE_MS = 6;
// What a part is taken to cost before the first frame has measured it.
constexpr double FIRST_PART_COST_MS = 0.5;
// Nesting from a row up to the scroll area: card, page content, list, inset, scroll area and a spare.
constexpr int LAYOUT_LEVELS = 6;

// A stack of parts, such as a card or a page's content, whose parts are shown one by one; rows, grids
// and other widgets are shown whole.
bool is_container(QWidget* widget) {
    return qobject_cast<QVBoxLayout*>(widget->layout()) && !qobject_cast<Row*>(widget);
}

Card* unbuilt_card(QWidget* widget) {
    auto* card = qobject_cast<Card*>(widget);
    return card && card->has_unbuilt() ? card : nullptr;
}

}  // namespace

ListColumn::ListColumn(QAbstractScrollArea* area, QWidget* parent)
    : QWidget(parent), _area(area), _part_cost_ms(FIRST_PART_COST_MS) {
    // Growing by parts repaints only the room it gains, not what is drawn already.
    setAttribute(Qt::WA_StaticContents);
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
        _take_container(part);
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
            _take_container(widget);
        } else if (widget) {
            _take_leaf(widget);
        } else if (QLayout* nested = item->layout()) {
            _take_parts_of(nested);
        }
    }
}

// A card that builds its rows when asked builds those of the first screenful now, and waits in the
// queue, shown, for the rest.
void ListColumn::_take_container(QWidget* container) {
    _take_parts_of(container->layout());
    Card* card = unbuilt_card(container);
    if (!card) {
        return;
    }
    card->build_on_demand();
    while (card->has_unbuilt() && _waiting.isEmpty() && _room > 0) {
        _room -= card->build_next()->sizeHint().height();
    }
    if (card->has_unbuilt()) {
        _waiting.append(card);
        _next.start();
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
        if (part && part->parentWidget() == this && !unbuilt_card(part)) {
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

// Showing a part lays out the layout that holds it at once, all its parts: that layout is paused
// for the frame, so a card of a thousand rows is laid out once a frame rather than once a row.
void ListColumn::_show_next() {
    QElapsedTimer frame;
    frame.start();
    QList<QPointer<QLayout>> paused;
    const auto pause_holder_of = [&paused](QWidget* part) {
        QLayout* holder = part->layout();
        if (holder && holder->isEnabled()) {
            holder->setEnabled(false);
            paused.append(holder);
        }
    };
    // Showing is cheap while the holders are paused; the cost comes with the layout after, so a frame
    // takes as many parts as the frames before could lay out in its share.
    const int budget = qMax(1, int(FRAME_SHARE_MS / _part_cost_ms));
    int taken = 0;
    for (; !_waiting.isEmpty() && taken < budget; ++taken) {
        const QPointer<QWidget> part = _waiting.first();
        const bool dropped = _is_dropped(part);
        Card* card = dropped ? nullptr : unbuilt_card(part);
        if (card) {
            pause_holder_of(card);
            card->build_next();
        } else if (!dropped) {
            QWidget* holder = part->parentWidget();
            pause_holder_of(holder);
            // Below what is shown until the layout places it, so that no part drawn already is drawn again.
            part->setGeometry(0, holder->height(), holder->width(), part->sizeHint().height());
            part->show();
        }
        if (!card || !card->has_unbuilt()) {
            _waiting.removeFirst();
        }
    }
    for (const QPointer<QLayout>& holder : paused) {
        if (holder) {
            holder->setEnabled(true);
            holder->invalidate();
        }
    }
    // The new parts are laid out in this frame, from the cards up to the scroll area, so that no
    // frame shows them squeezed into the room of the parts before and a tap finds them where they
    // are drawn.
    for (int level = 0; level < LAYOUT_LEVELS; ++level) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
    const double measured = double(frame.nsecsElapsed()) / 1e6 / qMax(1, taken);
    _part_cost_ms = (_part_cost_ms + measured) / 2;
    if (_waiting.isEmpty()) {
        emit built();
    } else {
        _next.start();
    }
}
