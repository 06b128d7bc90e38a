#include "ui/accessibility.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QButtonGroup>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollArea>
#include <algorithm>

namespace {

const char* const LAYER_PROPERTY = "focus_layer";
const char* const ROLE_PROPERTY = "accessible_role";

// Whether the last input came from a mouse or a finger rather than the keyboard.
bool pointer_was_last = false;

// A field has no name of its own for screen readers, which then say only "text"; its placeholder
// says what it is for.
void name_by_placeholder(QLineEdit* field) {
    if (field->accessibleName().isEmpty() && !field->placeholderText().isEmpty()) {
        field->setAccessibleName(field->placeholderText());
    }
}

// A tap moves no focus to a button, as on a phone: Qt's click focus would put the keyboard's ring on
// whatever was tapped. Tab still reaches it.
void take_no_focus_on_taps(QAbstractButton* button) {
    const Qt::FocusPolicy policy = button->focusPolicy();
    if (policy & Qt::ClickFocus) {
        button->setFocusPolicy(policy & Qt::TabFocus ? Qt::TabFocus : Qt::NoFocus);
    }
}

// Qt presses a focused button on Enter only inside dialogs.
bool press_on_enter(QObject* target, QKeyEvent* key) {
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) {
        return false;
    }
    auto* button = qobject_cast<QAbstractButton*>(target);
    if (!button || !button->isEnabled() || key->isAutoRepeat()) {
        return false;
    }
    button->click();
    return true;
}

bool move_on_tab(QKeyEvent* key) {
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) {
        return false;
    }
    const bool backwards = key->key() == Qt::Key_Backtab ||
                           (key->key() == Qt::Key_Tab && (key->modifiers() & Qt::ShiftModifier));
    if (key->key() != Qt::Key_Tab && !backwards) {
        return false;
    }
    QWidget* window = QApplication::activeWindow();
    if (QWidget* focus = QApplication::focusWidget()) {
        window = focus->window();
    }
    return window && Accessibility::move_focus(window, !backwards);
}

// Key presses travel from the focused widget up to its parents; only the first delivery counts.
bool is_first_delivery(QObject* target) {
    QWidget* focus = QApplication::focusWidget();
    return focus ? target == focus : target->isWidgetType() && static_cast<QWidget*>(target)->isWindow();
}

class Filter : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* target, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::TouchBegin) {
            pointer_was_last = true;
        } else if (event->type() == QEvent::KeyPress) {
            pointer_was_last = false;
        }
        if (event->type() == QEvent::Show) {
            if (auto* field = qobject_cast<QLineEdit*>(target)) {
                name_by_placeholder(field);
            } else if (auto* button = qobject_cast<QAbstractButton*>(target)) {
                take_no_focus_on_taps(button);
            }
        } else if (event->type() == QEvent::KeyPress && is_first_delivery(target)) {
            auto* key = static_cast<QKeyEvent*>(event);
            return press_on_enter(target, key) || move_on_tab(key);
        }
        return false;
    }
};

QAccessibleInterface* interface_in_role(const QString&, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    const QVariant role = widget ? widget->property(ROLE_PROPERTY) : QVariant();
    if (role.isValid()) {
        return new QAccessibleWidget(widget, QAccessible::Role(role.toInt()));
    }
    return nullptr;
}

// Qt leaves all but the checked button of an exclusive group out of the Tab chain, as for radio
// buttons; a tab bar's every tab is a control of its own here.
bool takes_tab(QWidget* widget) {
    if (widget->focusPolicy() & Qt::TabFocus) {
        return true;
    }
    auto* button = qobject_cast<QAbstractButton*>(widget);
    return button && button->group();
}

bool reachable(QWidget* widget) {
    // A scroll area's frame takes focus by default, but holds nothing to activate.
    return takes_tab(widget) && widget->isEnabled() && widget->isVisible() &&
           !qobject_cast<QScrollArea*>(widget) && !widget->focusProxy();
}

void show_in_its_list(QWidget* widget) {
    for (QWidget* above = widget->parentWidget(); above; above = above->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(above)) {
            area->ensureWidgetVisible(widget);
            return;
        }
    }
}

void collect_layers(QWidget* widget, QList<QWidget*>& layers) {
    for (QObject* child : widget->children()) {
        auto* below = qobject_cast<QWidget*>(child);
        if (!below || !below->isVisible()) {
            continue;
        }
        if (below->property(LAYER_PROPERTY).toBool()) {
            layers.append(below);
        }
        collect_layers(below, layers);
    }
}

}  // namespace

void Accessibility::install() {
    static Filter* filter = nullptr;
    if (!filter) {
        filter = new Filter(qApp);
        qApp->installEventFilter(filter);
        QAccessible::installFactory(interface_in_role);
    }
}

// Qt keeps the interface it made first, and makes one for every name set, also while the widget is
// built: that one goes, and the next query makes one in the role.
void Accessibility::set_role(QWidget* widget, QAccessible::Role role) {
    widget->setProperty(ROLE_PROPERTY, int(role));
    QAccessibleInterface* made = QAccessible::queryAccessibleInterface(widget);
    if (made && made->role() != role) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    }
}

void Accessibility::set_alert(QWidget* widget) {
    set_role(widget, QAccessible::AlertMessage);
}

// An alert is read by its name, not by what a label shows.
void Accessibility::set_alert(QWidget* widget, const QString& text) {
    widget->setAccessibleName(text);
    set_alert(widget);
}

void Accessibility::set_layer(QWidget* widget) {
    widget->setProperty(LAYER_PROPERTY, true);
}

// Children are listed in stacking order, so the last layer found lies above the others.
QWidget* Accessibility::focus_scope(QWidget* window) {
    QList<QWidget*> layers;
    collect_layers(window, layers);
    return layers.isEmpty() ? window : layers.last();
}

// A control belongs to the line above when its middle lies within that line's height.
QList<QWidget*> Accessibility::reading_order(QWidget* scope) {
    struct Place {
        QWidget* widget;
        QRect area;
    };
    QList<Place> places;
    for (QWidget* widget : scope->findChildren<QWidget*>()) {
        if (reachable(widget)) {
            places.append({widget, QRect(widget->mapTo(scope->window(), QPoint(0, 0)), widget->size())});
        }
    }
    std::stable_sort(places.begin(), places.end(),
                     [](const Place& a, const Place& b) { return a.area.top() < b.area.top(); });
    QList<QList<Place>> lines;
    for (const Place& place : places) {
        const int middle = place.area.center().y();
        if (lines.isEmpty() || middle > lines.last().first().area.bottom()) {
            lines.append(QList<Place>());
        }
        lines.last().append(place);
    }
    QList<QWidget*> order;
    for (QList<Place>& line : lines) {
        std::stable_sort(line.begin(), line.end(),
                         [](const Place& a, const Place& b) { return a.area.left() < b.area.left(); });
        for (const Place& place : line) {
            order.append(place.widget);
        }
    }
    return order;
}

// After a tap the scope itself takes the focus, so that no ring marks a control nobody chose with
// the keyboard; the next Tab starts at the first control.
bool Accessibility::focus_first(QWidget* scope) {
    const QList<QWidget*> order = reading_order(scope);
    if (order.isEmpty()) {
        return false;
    }
    if (pointer_was_last) {
        scope->setFocus(Qt::MouseFocusReason);
        return true;
    }
    order.first()->setFocus(Qt::TabFocusReason);
    show_in_its_list(order.first());
    return true;
}

// From outside the scope (nothing focused, or the focus left under a layer), Tab starts at its
// first control and Shift+Tab at its last.
bool Accessibility::move_focus(QWidget* window, bool forward) {
    const QList<QWidget*> order = reading_order(focus_scope(window));
    if (order.isEmpty()) {
        return false;
    }
    const qsizetype at = order.indexOf(QApplication::focusWidget());
    qsizetype next = 0;
    if (at < 0) {
        next = forward ? 0 : order.size() - 1;
    } else {
        next = (at + (forward ? 1 : order.size() - 1)) % order.size();
    }
    QWidget* target = order[next];
    target->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    show_in_its_list(target);
    return true;
}

QWidget* Accessibility::announcer(QWidget* parent) {
    auto* widget = new QWidget(parent);
    widget->resize(0, 0);
    widget->setAttribute(Qt::WA_TransparentForMouseEvents);
    set_alert(widget);
    return widget;
}

void Accessibility::announce(QWidget* source, const QString& text) {
    source->setAccessibleName(text);
    QAccessibleEvent event(source, QAccessible::Alert);
    QAccessible::updateAccessibility(&event);
}
