#pragma once

#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>

class QAbstractScrollArea;

// The list inside a scroll_list. Whatever is added to it is shown a screenful at once and the rest
// in the frames after, a few milliseconds' worth at a time, so that a long list paints at once and
// input is never kept waiting. Parts of a list that has been replaced or taken out meanwhile are
// dropped, never shown.
class ListColumn : public QWidget {
    Q_OBJECT
  public:
    explicit ListColumn(QAbstractScrollArea* area, QWidget* parent = nullptr);

    // Whether parts added earlier are still waiting to be shown.
    bool is_building() const { return !_waiting.isEmpty(); }

  signals:
    // Everything added so far is shown.
    void built();

  protected:
    void childEvent(QChildEvent* event) override;

  private:
    void _take_parts_of(QLayout* layout);
    void _take_leaf(QWidget* part);
    void _hide_waiting_children();
    bool _is_dropped(QWidget* part) const;
    int _first_screen() const;
    void _show_next();

    QAbstractScrollArea* _area;
    QList<QPointer<QWidget>> _waiting;
    // Whether parts have been added in this frame, and how much of its first screenful they left.
    bool _frame_open = false;
    int _room = 0;
    QTimer _next;
    bool _hide_again_posted = false;
};
