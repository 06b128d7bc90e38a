#pragma once

#include <QObject>
#include <QRect>
#include <optional>

class PushCore;
class PushMessaging;

// What the app needs from the device it runs on. The desktop implementation is DesktopDevice; tests
// steer their own.
class Device : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;

    virtual bool supports_dark_mode() const = 0;
    virtual bool is_dark_mode() const = 0;
    // Running from the development environment (picks the "editor" server settings).
    virtual bool is_development_build() const = 0;
    virtual bool has_on_screen_keyboard() const = 0;
    // In device pixels; 0 while the keyboard is closed.
    virtual int keyboard_height() const = 0;
    // The display area clear of cut-outs and system bars, in window pixels; none on the desktop.
    virtual std::optional<QRect> safe_area() const = 0;
    // Whether the tokens' key may live in the system keychain; else only in a file of the app's.
    virtual bool allows_system_keychain() const = 0;
    // The push plugin's two components; none where the device has no plugin (the desktop).
    virtual PushCore* push_core() const { return nullptr; }
    virtual PushMessaging* push_messaging() const { return nullptr; }

  signals:
    void resumed();
    void focus_gained();
    void keyboard_changed();
};
