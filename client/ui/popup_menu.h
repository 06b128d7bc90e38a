#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include "ui/popup_item.h"

class RoundedPanel;

// The layer of an open popup menu: it covers the whole window above everything, and a press
// anywhere outside the menu's panel closes it without reaching what lies beneath.
class PopupMenu : public QWidget {
    Q_OBJECT
  public:
    static constexpr int RADIUS = 22;
    static constexpr int GAP_BELOW_ANCHOR = 8;

    // Opens at once under the anchor, on the anchor's window; closes when the anchor goes.
    PopupMenu(QWidget* anchor, const QList<PopupItem>& items);

    QWidget* panel() const;
    // Hides the layer now and destroys it at the end of the frame.
    void dismiss();

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void _build_panel(const QList<PopupItem>& items);
    QWidget* _note(const PopupItem& item);
    QWidget* _entry(const PopupItem& item);
    void _place_under(QWidget* anchor);

    RoundedPanel* _panel = nullptr;
    QPointer<QWidget> _anchor;
};
