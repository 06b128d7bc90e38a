#pragma once

#include <QSignalSpy>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

#include "scenes/app_window.h"
#include "services/services.h"
#include "test_device.h"

class AppShell;

// The app's services signed in to a new account on a server, and the app's main screen in a
// phone-sized window, settled on the home tab. Backend ends only with the app: the shell's realtime
// connection must be up before it goes, so the destructor waits for that.
class SignedInShell {
  public:
    explicit SignedInShell(const QString& server_cfg);
    ~SignedInShell();
    SignedInShell(const SignedInShell&) = delete;
    SignedInShell& operator=(const SignedInShell&) = delete;

    // The shell on screen now; a rebuild on an appearance change replaces it.
    AppShell* shell() const;
    Backend& backend() { return _services->backend(); }
    Services& services() { return *_services; }
    AppWindow& window() { return *_window; }
    // Whether the shell's realtime connection has been up; wait for it before stopping the server.
    bool connected() const { return !_connected->isEmpty(); }
    // The window's picture as dir/name.
    bool save_screenshot(const QString& dir, const QString& name) const;

  private:
    TestDevice _device;
    QTemporaryDir _dir;
    std::unique_ptr<Services> _services;
    std::unique_ptr<QSignalSpy> _connected;
    std::unique_ptr<AppWindow> _window;
};

// Widgets added to a shown layout are shown and laid out by queued events, a level per pass.
void settle_layouts();

// What a page area shows, in order: section headings and other labels, rows as "title | subtitle",
// buttons outside rows as "[text]". Hidden widgets count too.
QStringList shown_texts(const QWidget* area);

// The toast's text while it shows, else empty.
QString toast_text(const AppShell* shell);
