#pragma once

#include <QAccessibleWidget>

class QAbstractScrollArea;

// What screen readers meet of a scroll area: its viewport, its two scroll bars' holders and its
// corner widget, whether the bars show or not. Qt's own interface lists only the bars that show and
// sends no event when one comes or goes, so a reader told "two children" asks for a second one that
// has gone, and Qt 6.4 reads past the end of its list there and crashes. A list that stays as it is
// leaves nothing to race; a bar that is hidden reads as invisible, as any hidden widget does.
class ScrollAreaAccessible : public QAccessibleWidget {
  public:
    explicit ScrollAreaAccessible(QAbstractScrollArea* area);

    // Once per run, after the application object; later calls do nothing.
    static void install();

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;

  private:
    QWidgetList _parts() const;
};
