#include "scenes/app_window.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

#include "ui/accessibility.h"

namespace {

// Laid out at one layout unit per device-independent pixel: Qt 6.4 paints scale factors below
// 1.0 only in part, so the window is never scaled down.
constexpr int WIDTH = 720;
constexpr int HEIGHT = 1280;

}  // namespace

AppWindow::AppWindow(QWidget* parent) : QWidget(parent) {
    setWindowTitle("Tolvani");
    Accessibility::install();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    const int available = QGuiApplication::primaryScreen()->availableGeometry().height();
    resize(WIDTH, qMin(HEIGHT, available));
}

AppWindow* AppWindow::of(QWidget* widget) {
    return qobject_cast<AppWindow*>(widget->window());
}

void AppWindow::show_screen(QWidget* screen) {
    if (_screen) {
        _screen->hide();
        _screen->deleteLater();
    }
    _screen = screen;
    layout()->addWidget(screen);
    screen->show();
}
