#pragma once

#include <QAccessible>
#include <QList>
#include <QString>

class QWidget;

// What screen readers and keyboard users need from every screen, in one place so that each page
// gets it without doing anything: text fields named by their placeholder, Enter pressing the
// focused button, Tab moving through the controls in reading order within the topmost layer, and
// announcements of passing messages.
class Accessibility {
  public:
    // Once per run, before the first screen; later calls do nothing.
    static void install();

    // Marks a widget that covers everything beneath it (a pushed page, a popup menu): while it is
    // visible, Tab stays inside it.
    static void set_layer(QWidget* widget);
    // The visible layer on top in the window, or the window itself.
    static QWidget* focus_scope(QWidget* window);
    // The controls inside scope that Tab reaches, line by line from the top, each line from left.
    static QList<QWidget*> reading_order(QWidget* scope);
    // Focuses the first control in reading order (the scope itself when the last input was a tap);
    // false when scope has none.
    static bool focus_first(QWidget* scope);
    // Moves the focus one control on (or back) within the window's focus scope, wrapping round.
    static bool move_focus(QWidget* window, bool forward);

    // Makes screen readers meet the widget in that role (a heading, a group) rather than as what
    // its class would make it; before it is put anywhere, so that no reader has met it yet.
    static void set_role(QWidget* widget, QAccessible::Role role);
    // Makes screen readers treat the widget as an alert: said as soon as it shows.
    static void set_alert(QWidget* widget);
    // The same, for a widget that says text (an error put in place of a list).
    static void set_alert(QWidget* widget, const QString& text);
    // Has screen readers say the text now, from an alert widget.
    static void announce(QWidget* source, const QString& text);
    // An alert widget inside parent that shows nothing, for texts that have no place of their own
    // to be said from (a chat's incoming message).
    static QWidget* announcer(QWidget* parent);

    Accessibility() = delete;
};
