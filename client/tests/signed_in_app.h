#pragma once

#include <QSignalSpy>
#include <QTemporaryDir>
#include <memory>

#include "scenes/app_window.h"
#include "services/services.h"
#include "test_device.h"

class AppShell;
class QPushButton;

// The app's main screen in a phone-sized window, signed in to a new account on a real server, as
// the start screen leaves it.
class SignedInApp {
  public:
    // A given appearance is stored in settings.cfg before the services start.
    explicit SignedInApp(const QString& server_cfg, const QString& appearance = {});
    // Waits for the shell's realtime connection: Backend must not go while it is being set up.
    ~SignedInApp();

    // Shows the main screen and waits until it has selected its first tab.
    bool open();

    TestDevice& device() { return _device; }
    Services& services() { return *_services; }
    Backend& backend() { return _services->backend(); }
    AppWindow& window() { return *_window; }
    // The current screen as a main screen, or none.
    AppShell* shell() const;
    QString data_dir() const { return _dir.path(); }
    bool socket_seen() const { return !_connected->isEmpty(); }

  private:
    TestDevice _device;
    QTemporaryDir _dir;
    std::unique_ptr<Services> _services;
    std::unique_ptr<QSignalSpy> _connected;
    std::unique_ptr<AppWindow> _window;
};

namespace app_support {

// The visible button with that text inside root, or none.
QPushButton* button(QWidget* root, const QString& text);
// The text of the page's error line, or a note that it has none.
QString error_line(QWidget* page);
// Scrolls the widget into view in its list, waits until it is laid out there, and taps it; false
// when there is no such widget or it never came into view.
[[nodiscard]] bool tap_in_view(QWidget* widget);
// The window as drawn now, into the build folder's screenshots.
bool save_screenshot(QWidget* window, const QString& name);

}  // namespace app_support
