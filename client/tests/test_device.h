#pragma once

#include "platform/device.h"

// A device that tests steer: dark mode, keyboard, resume and focus, the push plugin. Keeps the
// tokens' key out of any system keychain.
class TestDevice : public Device {
    Q_OBJECT
  public:
    using Device::Device;

    bool supports_dark_mode() const override { return dark_mode_supported; }
    bool is_dark_mode() const override { return dark_mode; }
    bool is_development_build() const override { return development_build; }
    bool has_on_screen_keyboard() const override { return on_screen_keyboard; }
    int keyboard_height() const override { return keyboard_pixels; }
    std::optional<QRect> safe_area() const override { return std::nullopt; }
    bool allows_system_keychain() const override { return false; }
    PushCore* push_core() const override { return core; }
    PushMessaging* push_messaging() const override { return messaging; }

    void open_keyboard(int pixels) {
        keyboard_pixels = pixels;
        emit keyboard_changed();
    }

    bool dark_mode_supported = true;
    bool dark_mode = false;
    bool development_build = false;
    bool on_screen_keyboard = false;
    int keyboard_pixels = 0;
    PushCore* core = nullptr;  // none: no push plugin
    PushMessaging* messaging = nullptr;
};
