#pragma once

#include <QDBusVariant>
#include <optional>

#include "platform/device.h"

// The desktop during development: no on-screen keyboard, no safe area. Dark mode comes from the
// desktop portal's colour scheme, or else from the lightness of the system palette.
class DesktopDevice : public Device {
    Q_OBJECT
  public:
    explicit DesktopDevice(QObject* parent = nullptr);

    bool supports_dark_mode() const override { return true; }
    bool is_dark_mode() const override;
    bool is_development_build() const override;
    bool has_on_screen_keyboard() const override { return false; }
    int keyboard_height() const override { return 0; }
    std::optional<QRect> safe_area() const override { return std::nullopt; }
    bool allows_system_keychain() const override { return true; }

  private slots:
    void _on_portal_setting_changed(const QString& group, const QString& key, const QDBusVariant& value);

  private:
    void _read_portal();

    std::optional<bool> _portal_dark;
};
