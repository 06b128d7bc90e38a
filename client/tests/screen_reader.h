#pragma once

#include <QAccessible>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>

class QWidget;

// Reads a window's accessibility tree over and over as a screen reader does across its bus, where
// the tree may change between one answer and the next request: at every turn of the event loop it
// reads the whole tree again and asks each element for as many children as the element had at the
// turn before. It keeps ids, as the bus does, never interfaces, which Qt deletes with their widgets.
class ScreenReader : public QObject {
    Q_OBJECT
  public:
    explicit ScreenReader(QWidget* window);

    void start() { _turns.start(); }
    // How often it has read the whole tree so far, and the names it has read.
    int rounds() const { return _rounds; }
    const QSet<QString>& names() const { return _names; }

  private:
    void _step();
    void _read(QAccessibleInterface* element, QHash<QAccessible::Id, int>& child_counts);

    QPointer<QWidget> _window;
    QTimer _turns;
    QHash<QAccessible::Id, int> _told_child_counts;
    int _rounds = 0;
    QSet<QString> _names;
};
