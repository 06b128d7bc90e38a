#include "scenes/main/app_shell.h"

#include <QPainter>
#include <QPointer>
#include <QTimer>

#include "scenes/app_window.h"
#include "scenes/start/start_screen.h"
#include "services/services.h"
#include "ui/palette.h"

AppShell::AppShell(QWidget* parent) : QWidget(parent) {
    connect(&Services::backend(), &Backend::session_lost, this, &AppShell::_return_to_start);
    connect(&Services::settings(), &Settings::appearance_changed, this, qOverload<>(&QWidget::update));
    _start();
}

void AppShell::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), Palette::SURFACE);
}

QCoro::Task<> AppShell::_start() {
    Backend& backend = Services::backend();
    if (!backend.me()) {
        // A failure leaves the header empty; the pages show their own errors.
        co_await backend.load_account();
    }
}

void AppShell::_return_to_start() {
    QTimer::singleShot(0, this, [this] {
        if (AppWindow* window = AppWindow::of(this)) {
            window->show_screen(new StartScreen);
        }
    });
}
