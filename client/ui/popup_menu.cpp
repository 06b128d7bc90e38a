#include "ui/popup_menu.h"

#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "ui/accessibility.h"
#include "ui/palette.h"
#include "ui/rounded_panel.h"
#include "ui/tinted_button.h"
#include "ui/ui.h"

namespace {

constexpr int PANEL_MARGIN = 10;
constexpr int PANEL_MIN_WIDTH = 400;
constexpr int ENTRY_SPACING = 2;
constexpr int NOTE_MIN_WIDTH = 380;
constexpr int NOTE_INSET = 14;
constexpr int ENTRY_MIN_HEIGHT = 84;
constexpr double SHADOW_OPACITY = 0.18;
constexpr int SHADOW_SIZE = 16;
constexpr int SHADOW_DROP = 4;

}  // namespace

// Keyboard users land on the first entry and, when the menu closes, back on the anchor.
PopupMenu::PopupMenu(QWidget* anchor, const QList<PopupItem>& items)
    : QWidget(anchor->window()), _anchor(anchor) {
    setGeometry(parentWidget()->rect());
    Accessibility::set_layer(this);
    _build_panel(items);
    _place_under(anchor);
    // An entry of a page that is gone must not run.
    connect(anchor, &QObject::destroyed, this, [this] {
        // Half destroyed already, it can no longer take the focus.
        _anchor = nullptr;
        dismiss();
    });
    show();
    raise();
    Accessibility::focus_first(this);
}

QWidget* PopupMenu::panel() const {
    return _panel;
}

void PopupMenu::dismiss() {
    const bool had_focus = isAncestorOf(QApplication::focusWidget());
    hide();
    deleteLater();
    if (had_focus && _anchor && _anchor->isVisible()) {
        _anchor->setFocus(Qt::PopupFocusReason);
    }
}

// Escape closes the menu as a tap outside it does, and goes no further back.
void PopupMenu::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        dismiss();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Presses on the panel that no entry takes arrive here too; they keep the menu open.
void PopupMenu::mousePressEvent(QMouseEvent* event) {
    event->accept();
    if (!_panel->geometry().contains(event->position().toPoint())) {
        dismiss();
    }
}

void PopupMenu::_build_panel(const QList<PopupItem>& items) {
    _panel = new RoundedPanel(Palette::SURFACE, RADIUS, this);
    _panel->setMinimumWidth(PANEL_MIN_WIDTH);
    auto* shadow = new QGraphicsDropShadowEffect(_panel);
    shadow->setColor(QColor(0, 0, 0, qRound(255 * SHADOW_OPACITY)));
    shadow->setBlurRadius(SHADOW_SIZE);
    shadow->setOffset(0, SHADOW_DROP);
    _panel->setGraphicsEffect(shadow);
    auto* entries = new QVBoxLayout(_panel);
    entries->setContentsMargins(PANEL_MARGIN, PANEL_MARGIN, PANEL_MARGIN, PANEL_MARGIN);
    entries->setSpacing(ENTRY_SPACING);
    for (const PopupItem& item : items) {
        entries->addWidget(item.label ? _note(item) : _entry(item));
    }
}

QWidget* PopupMenu::_note(const PopupItem& item) {
    auto* note = new QLabel(item.text);
    UI::set_variant(note, "MutedLabel");
    note->setWordWrap(true);
    note->setMinimumWidth(NOTE_MIN_WIDTH);
    note->setContentsMargins(NOTE_INSET, NOTE_INSET, NOTE_INSET, NOTE_INSET);
    return note;
}

// The menu closes before the callback runs, so that the callback may open the next menu at once.
QWidget* PopupMenu::_entry(const PopupItem& item) {
    auto* entry = new TintedButton(item.icon, item.text);
    UI::set_variant(entry, "FlatButton");
    entry->setMinimumHeight(ENTRY_MIN_HEIGHT);
    QString look = "QPushButton { text-align: left; }";
    if (item.danger) {
        // The widget's own sheet wins over the app's in every state, so text and icon stay DANGER.
        look = QString("QPushButton { text-align: left; color: %1; }").arg(Palette::DANGER.name());
    }
    entry->setStyleSheet(look);
    connect(entry, &QPushButton::clicked, this, [this, callback = item.callback] {
        dismiss();
        callback();
    });
    return entry;
}

// 8 below the anchor and right-aligned with it, at least SCREEN_MARGIN from the window's left, right
// and bottom edges: a menu that does not fit below the anchor moves up.
void PopupMenu::_place_under(QWidget* anchor) {
    _panel->adjustSize();
    const QPoint corner = anchor->mapTo(parentWidget(), QPoint(anchor->width(), anchor->height()));
    const int left = qMax(UI::SCREEN_MARGIN,
                          qMin(width() - _panel->width() - UI::SCREEN_MARGIN, corner.x() - _panel->width()));
    const int top = qMin(corner.y() + GAP_BELOW_ANCHOR, height() - _panel->height() - UI::SCREEN_MARGIN);
    _panel->move(left, top);
}
