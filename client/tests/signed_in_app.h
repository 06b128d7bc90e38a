#pragma once

#include <QSignalSpy>
#include <QTemporaryDir>
#include <memory>

#include "scenes/app_window.h"
#include "services/services.h"
#include "test_device.h"

class AppShell;
class QPushButton;

// The app on a data folder of its own, signed in at a server, its main screen open on the home tab
// in a phone-sized window.
class SignedInApp {
  public:
    struct Options {
        // Empty: a new account; else the account with that address and test_accounts::PASSWORD.
        QString email;
        // Stored in settings.cfg before the services start, when given.
        QString appearance;
    };

    explicit SignedInApp(const QString& server_cfg, const Options& options = {});
    // The shell's realtime connection is let finish first: Backend must outlive it.
    ~SignedInApp();

    TestDevice& device() { return _device; }
    Services& services() { return *_services; }
    Backend& backend() { return _services->backend(); }
    AppWindow& window() { return *_window; }
    // The current one: a change of appearance replaces it.
    AppShell* shell() const;
    QString data_dir() const { return _dir.path(); }
    // Waits until the shell's realtime connection has come up once, or the session has ended.
    bool wait_for_socket();
    // How often the realtime connection has come up so far.
    qsizetype socket_connections() const { return _connected->count(); }
    // Switches the appearance, which must change, and waits until the rebuilt shell has selected its
    // tab.
    void set_dark(bool dark);
    // The window as drawn now, into dir/name.
    bool save_screenshot(const QString& dir, const QString& name) const;

  private:
    TestDevice _device;
    QTemporaryDir _dir;
    std::unique_ptr<Services> _services;
    std::unique_ptr<QSignalSpy> _connected;
    std::unique_ptr<AppWindow> _window;
};

namespace app_support {

// Widgets added to a shown layout are shown and laid out by queued events, a level per pass.
void settle_layouts();
// The toast's text while it shows, else empty.
QString toast_text(const AppShell* shell);
// The visible button with that text inside root, or none.
QPushButton* button(QWidget* root, const QString& text);
// The text of the page's error line, or a note that it has none.
QString error_line(QWidget* page);
// Scrolls the widget into view in its list, waits until it is laid out there, and taps it; false
// when there is no such widget or it never came into view.
[[nodiscard]] bool tap_in_view(QWidget* widget);

}  // namespace app_support
