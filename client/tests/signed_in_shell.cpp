/*
 * Opens the main screen on services that use a temporary data folder, and ends the test program
 * when the screen or its realtime connection does not come up in time. A signal spy records the
 * connection from before the shell exists until the destructor has checked it. The free functions
 * let queued layout events run and turn widgets into texts that tests can compare.
 */
#include "signed_in_shell.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "scenes/main/app_shell.h"
#include "test_accounts.h"
#include "ui/row.h"

namespace {

constexpr int SETTLE_PASSES = 4;
constexpr int WAIT_MS = 10000;

// The walk starts at the widget itself, so a Row counts as inside a row; shown_texts must
// therefore test for Row first.
bool inside_row(const QWidget* widget) {
    for (const QWidget* above = widget; above; above = above->parentWidget()) {
        if (qobject_cast<const Row*>(above)) {
            return true;
        }
    }
    return false;
}

}  // namespace

SignedInShell::SignedInShell(const QString& server_cfg) {
    test_accounts::register_stored(server_cfg, _dir.path());
    _services = std::make_unique<Services>(_device, server_cfg, _dir.path());
    // Spying starts before the shell is created, since a connection signalled earlier would go
    // uncounted and the destructor would wait in vain.
    _connected = std::make_unique<QSignalSpy>(&_services->backend(), &Backend::socket_connected);
    _window = std::make_unique<AppWindow>();
    _window->show_screen(new AppShell);
    // Phone-sized also where the offscreen screen is smaller.
    _window->resize(720, 1280);
    _window->show();
    if (!QTest::qWaitForWindowExposed(_window.get()) ||
        !QTest::qWaitFor([this] { return shell() && shell()->current_tab() == AppShell::TAB_HOME; },
                         WAIT_MS)) {
        qFatal("the main screen did not open");
    }
}

SignedInShell::~SignedInShell() {
    if (!QTest::qWaitFor([this] { return connected(); }, WAIT_MS)) {
        qFatal("the shell's realtime connection never came up");
    }
    // The window goes first, so that its shell is destroyed while the services still exist.
    _window.reset();
    _services.reset();
}

AppShell* SignedInShell::shell() const {
    return qobject_cast<AppShell*>(_window->current_screen());
}

bool SignedInShell::save_screenshot(const QString& dir, const QString& name) const {
    QDir().mkpath(dir);
    return _window->grab().save(QDir(dir).filePath(name));
}

void settle_layouts() {
    for (int pass = 0; pass < SETTLE_PASSES; ++pass) {
        QCoreApplication::processEvents();
    }
}

QStringList shown_texts(const QWidget* area) {
    QStringList texts;
    if (!area) {
        return texts;
    }
    for (const QWidget* widget : area->findChildren<QWidget*>()) {
        if (const auto* row = qobject_cast<const Row*>(widget)) {
            // The separator stays without a subtitle: a row titled Anna gives "Anna | ".
            texts << row->title_label()->text() + " | " +
                         (row->subtitle_label() ? row->subtitle_label()->text() : QString());
        } else if (inside_row(widget)) {
            // The row's own entry already holds these texts.
            continue;
        } else if (const auto* button = qobject_cast<const QPushButton*>(widget)) {
            texts << "[" + button->text() + "]";
        } else if (const auto* label = qobject_cast<const QLabel*>(widget)) {
            texts << label->text();
        }
    }
    return texts;
}

QString toast_text(const AppShell* shell) {
    const auto* toast = shell->findChild<QWidget*>("Toast");
    // The label is looked up only while the toast is visible.
    return toast && toast->isVisible() ? shell->findChild<QLabel*>("ToastLabel")->text() : QString();
}
