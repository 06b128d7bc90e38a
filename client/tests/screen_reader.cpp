/*
 * Walks a window's accessibility tree from a zero-interval timer, one full read per timeout. Each
 * walk records the child counts it meets, and the next walk uses them, so it may ask for children
 * that have gone since.
 */
#include "screen_reader.h"

#include <QAccessibleActionInterface>
#include <QWidget>

ScreenReader::ScreenReader(QWidget* window) : _window(window) {
    _turns.setInterval(0);
    connect(&_turns, &QTimer::timeout, this, &ScreenReader::_step);
}

void ScreenReader::_step() {
    if (!_window) {
        return;
    }
    QHash<QAccessible::Id, int> child_counts;
    _read(QAccessible::queryAccessibleInterface(_window), child_counts);
    _told_child_counts = std::move(child_counts);
    ++_rounds;
}

// Everything a reader says of an element; what is not showing it does not go into.
void ScreenReader::_read(QAccessibleInterface* element, QHash<QAccessible::Id, int>& child_counts) {
    if (!element || !element->isValid()) {
        return;
    }
    _names.insert(element->text(QAccessible::Name));
    element->text(QAccessible::Description);
    element->role();
    element->rect();
    if (QAccessibleActionInterface* actions = element->actionInterface()) {
        actions->actionNames();
    }
    if (element->state().invisible) {
        return;
    }
    const QAccessible::Id id = QAccessible::uniqueId(element);
    const int child_count = element->childCount();
    child_counts.insert(id, child_count);
    // An element not met last round uses its current count. One that had 3 children and now has 1
    // is still asked for indexes 1 and 2; null or invalid answers end at the check above.
    const int told = _told_child_counts.value(id, child_count);
    for (int index = 0; index < told; ++index) {
        _read(element->child(index), child_counts);
    }
}
