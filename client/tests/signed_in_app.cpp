#include "signed_in_app.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSettings>
#include <QTest>

#include "kit_support.h"
#include "scenes/main/app_shell.h"
#include "test_accounts.h"

namespace {

constexpr int CONNECTION_WAIT_MS = 10000;

}  // namespace

SignedInApp::SignedInApp(const QString& server_cfg, const QString& appearance) {
    test_accounts::register_stored(server_cfg, _dir.path());
    if (!appearance.isEmpty()) {
        QSettings(QDir(_dir.path()).filePath("settings.cfg"), QSettings::IniFormat)
            .setValue("display/appearance", appearance);
    }
    _services = std::make_unique<Services>(_device, server_cfg, _dir.path());
    _connected = std::make_unique<QSignalSpy>(&_services->backend(), &Backend::socket_connected);
    _window = std::make_unique<AppWindow>();
}

SignedInApp::~SignedInApp() {
    if (!QTest::qWaitFor([this] { return socket_seen() || !backend().session(); }, CONNECTION_WAIT_MS)) {
        qWarning("the realtime connection never came up");
    }
    _window.reset();
    _services.reset();
}

bool SignedInApp::open() {
    _window->show_screen(new AppShell);
    // Phone-sized also where the offscreen screen is smaller.
    _window->resize(720, 1280);
    _window->show();
    return QTest::qWaitForWindowExposed(_window.get()) &&
           QTest::qWaitFor([this] { return shell() && shell()->current_tab() >= 0; });
}

AppShell* SignedInApp::shell() const {
    return qobject_cast<AppShell*>(_window->current_screen());
}

namespace app_support {

QPushButton* button(QWidget* root, const QString& text) {
    for (QPushButton* candidate : root->findChildren<QPushButton*>()) {
        if (candidate->text() == text && candidate->isVisibleTo(root)) {
            return candidate;
        }
    }
    return nullptr;
}

QString error_line(QWidget* page) {
    if (!page) {
        return "(no page)";
    }
    for (QLabel* label : page->findChildren<QLabel*>()) {
        if (label->property("variant") == "ErrorLabel") {
            return label->text();
        }
    }
    return "(no error line)";
}

bool tap_in_view(QWidget* widget) {
    if (!widget || !QTest::qWaitFor([&] { return widget->isVisible() && widget->height() > 0; })) {
        return false;
    }
    for (QWidget* above = widget->parentWidget(); above; above = above->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(above)) {
            area->ensureWidgetVisible(widget, 0, 0);
            break;
        }
    }
    if (!QTest::qWaitFor([&] { return widget->visibleRegion().boundingRect() == widget->rect(); })) {
        return false;
    }
    kit_support::tap(widget);
    return true;
}

bool save_screenshot(QWidget* window, const QString& name) {
    QDir().mkpath(SCREENSHOT_DIR);
    return window->grab().save(QDir(SCREENSHOT_DIR).filePath(name));
}

}  // namespace app_support
