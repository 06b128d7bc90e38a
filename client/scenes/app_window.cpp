#include "scenes/app_window.h"

#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

#include "ui/accessibility.h"
#include "ui/scroll_area_accessible.h"

namespace {

// Laid out at one layout unit per device-independent pixel: Qt 6.4 paints scale factors below
// 1.0 only in part, so the window is never scaled down.
constexpr QSize DEFAULT_SIZE(720, 1280);

}  // namespace

AppWindow::AppWindow(QWidget* parent) : QWidget(parent) {
    setWindowTitle("Tolvani");
    Accessibility::install();
    ScrollAreaAccessible::install();
    // Read as the app's frame, not as a filler.
    Accessibility::set_role(this, QAccessible::Window);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The screen sits in a scroll area, so its minimum size never becomes the window's: the window
    // keeps the size it has and the screen scrolls where it does not fit.
    _area = new QScrollArea;
    _area->setWidgetResizable(true);
    _area->setFrameShape(QFrame::NoFrame);
    // Keys go to the screen, which takes Escape as back.
    _area->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(_area);
    resize(DEFAULT_SIZE.boundedTo(QGuiApplication::primaryScreen()->availableGeometry().size()));
}

AppWindow* AppWindow::of(QWidget* widget) {
    return qobject_cast<AppWindow*>(widget->window());
}

// The old screen stays in the window, hidden, until it is destroyed, so that what it still finishes
// finds its window.
void AppWindow::show_screen(QWidget* screen) {
    if (QWidget* old = _area->takeWidget()) {
        old->setParent(this);
        old->hide();
        old->deleteLater();
    }
    _screen = screen;
    _area->setWidget(screen);
    screen->show();
    // Otherwise the window's activation hands the focus, and its ring, to the first button; a screen
    // that chose a control of its own keeps it.
    if (!screen->focusWidget()) {
        screen->setFocus(Qt::OtherFocusReason);
    }
}
