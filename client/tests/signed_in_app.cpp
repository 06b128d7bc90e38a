/*
 * Brings up the app's main window with a signed-in account and offers helpers to read and tap its
 * pages. The constructor prepares the account and settings in a temporary folder, builds the
 * services on it, then shows the shell and waits for the home tab. Failed set-up aborts the test
 * program, whereas the helpers report failure through their return values.
 */
#include "signed_in_app.h"

#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSettings>
#include <QTest>

#include "kit_support.h"
#include "scenes/main/app_shell.h"
#include "test_accounts.h"
#include "ui/app_look.h"

namespace {

constexpr int WAIT_MS = 15000;

}  // namespace

SignedInApp::SignedInApp(const QString& server_cfg, const Options& options) {
    if (options.email.isEmpty()) {
        test_accounts::register_stored(server_cfg, _dir.path());
    }
    // Written before Services is built on the same folder, so the appearance is already stored
    // when it starts.
    if (!options.appearance.isEmpty()) {
        QSettings(QDir(_dir.path()).filePath("settings.cfg"), QSettings::IniFormat)
            .setValue("display/appearance", options.appearance);
    }
    _services = std::make_unique<Services>(_device, server_cfg, _dir.path(), &AppLook::apply);
    if (!options.email.isEmpty()) {
        const QString error = QCoro::waitFor(backend().login_email(options.email, test_accounts::PASSWORD));
        if (!error.isEmpty()) {
            qFatal("could not sign in: %s", qPrintable(error));
        }
    }
    // The spy must exist before the window opens, or a connection made during opening would go
    // uncounted.
    _connected = std::make_unique<QSignalSpy>(&backend(), &Backend::socket_connected);
    _window = std::make_unique<AppWindow>();
    _window->show_screen(new AppShell);
    // Phone-sized also where the offscreen screen is smaller.
    _window->resize(720, 1280);
    _window->show();
    if (!QTest::qWaitForWindowExposed(_window.get()) ||
        !QTest::qWaitFor([this] { return shell()->current_tab() == AppShell::TAB_HOME; }, WAIT_MS)) {
        qFatal("the main screen did not open");
    }
}

// The socket gets its chance to connect before teardown. The spy watches the backend and the
// window shows its state, so both go before the services.
SignedInApp::~SignedInApp() {
    wait_for_socket();
    _connected.reset();
    _window.reset();
    _services.reset();
}

// The spy keeps its count, so one past connection satisfies this for good, even after a
// disconnect. Without a session no connection is awaited.
bool SignedInApp::wait_for_socket() {
    return QTest::qWaitFor([this] { return !_connected->isEmpty() || !backend().session(); }, WAIT_MS);
}

AppShell* SignedInApp::shell() const {
    return qobject_cast<AppShell*>(_window->current_screen());
}

void SignedInApp::set_dark(bool dark) {
    // The QPointer turns null once the old shell is deleted. Waiting for that keeps the old shell,
    // which also has a current tab, from passing as the rebuilt one.
    const QPointer<AppShell> before = shell();
    _services->settings().set_appearance(dark ? "dark" : "light");
    if (!QTest::qWaitFor([&] { return !before && shell() && shell()->current_tab() >= 0; }, WAIT_MS)) {
        qFatal("the main screen was not rebuilt");
    }
}

bool SignedInApp::save_screenshot(const QString& dir, const QString& name) const {
    app_support::settle_layouts();
    QDir().mkpath(dir);
    return _window->grab().save(QDir(dir).filePath(name));
}

namespace app_support {

void settle_layouts() {
    // Laying out one level can post new layout requests for the widgets nested in it, so a single
    // pass may not reach them.
    for (int level = 0; level < 4; ++level) {
        QCoreApplication::processEvents();
    }
}

QString toast_text(const AppShell* shell) {
    const auto* toast = shell->findChild<QWidget*>("Toast");
    return toast && toast->isVisible() ? shell->findChild<QLabel*>("ToastLabel")->text() : QString();
}

QPushButton* button(QWidget* root, const QString& text) {
    for (QPushButton* candidate : root->findChildren<QPushButton*>()) {
        if (candidate->text() == text && candidate->isVisibleTo(root)) {
            return candidate;
        }
    }
    return nullptr;
}

// The first matching label's text is returned even when empty, so "" means no error is shown,
// while the bracketed texts mean that the page or the label is missing.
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
            // Only the nearest scroll area is moved.
            break;
        }
    }
    // The whole widget must be unclipped before the tap at its centre. A widget 100 pixels high in
    // a viewport of 80 never gets there, so the wait times out and the result is false.
    if (!QTest::qWaitFor([&] { return widget->visibleRegion().boundingRect() == widget->rect(); })) {
        return false;
    }
    kit_support::tap(widget);
    return true;
}

}  // namespace app_support
