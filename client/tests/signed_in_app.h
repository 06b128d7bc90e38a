#pragma once

#include <QSignalSpy>
#include <QTemporaryDir>
#include <memory>

#include "scenes/app_window.h"
#include "services/services.h"
#include "test_device.h"

class AppShell;

// The app on a data folder of its own, signed in at a server, its main screen open on the home tab
// in a phone-sized window.
class SignedInApp {
  public:
    // A new account, or else the account with that e-mail address and test_accounts::PASSWORD.
    explicit SignedInApp(const QString& server_cfg, const QString& email = {});
    // The shell's realtime connection is let finish first: Backend must outlive it.
    ~SignedInApp();

    Services& services() { return *_services; }
    Backend& backend() { return _services->backend(); }
    AppWindow& window() { return *_window; }
    // The current one: a change of appearance replaces it.
    AppShell* shell() const;
    // Waits until the shell's realtime connection has come up once.
    bool wait_for_socket();
    // Switches the appearance, which must change, and waits until the rebuilt shell has selected its
    // tab.
    void set_dark(bool dark);
    // The window as drawn now, into dir/name.
    void save_screenshot(const QString& dir, const QString& name) const;

  private:
    TestDevice _device;
    QTemporaryDir _dir;
    std::unique_ptr<Services> _services;
    std::unique_ptr<QSignalSpy> _connected;
    std::unique_ptr<AppWindow> _window;
};
