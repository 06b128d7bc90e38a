/*
 * Keeps the appearance and the sound switch in an INI file and calls the look callback when the
 * resulting darkness changes. The constructor reads the file and shows the look once; later,
 * set_appearance and the device's return to the foreground both go through _apply, which compares
 * with the darkness last shown.
 */
#include "services/settings.h"

#include <QDir>
#include <QSettings>

#include "platform/device.h"

namespace {

const QString APPEARANCE_KEY = QStringLiteral("display/appearance");
const QString SOUNDS_KEY = QStringLiteral("display/sounds");

}  // namespace

const QStringList Settings::APPEARANCES = {"system", "light", "dark"};

Settings::Settings(Device& device, const QString& data_dir, ShowLook show_look, QObject* parent)
    : QObject(parent), _device(device), _data_dir(data_dir), _show_look(std::move(show_look)) {
    const QSettings file(_settings_path(), QSettings::IniFormat);
    const QString stored = file.value(APPEARANCE_KEY).toString();
    // A missing or unknown value, say "blue", leaves the default "system".
    if (APPEARANCES.contains(stored)) {
        _appearance = stored;
    }
    _sounds = file.value(SOUNDS_KEY, true).toBool();
    _apply(false);
    connect(&_device, &Device::resumed, this, &Settings::_on_foreground);
    connect(&_device, &Device::focus_gained, this, &Settings::_on_foreground);
}

QString Settings::_settings_path() const {
    return QDir(_data_dir).filePath("settings.cfg");
}

bool Settings::is_dark() const {
    if (_appearance == "system") {
        // A device without dark mode support counts as light.
        return _device.supports_dark_mode() && _device.is_dark_mode();
    }
    return _appearance == "dark";
}

void Settings::set_appearance(const QString& value) {
    if (value == _appearance || !APPEARANCES.contains(value)) {
        return;
    }
    _appearance = value;
    _store(APPEARANCE_KEY, value);
    _apply(true);
}

void Settings::set_sounds(bool on) {
    _sounds = on;
    _store(SOUNDS_KEY, on);
}

// Other sections and keys of the file are kept; a failed write leaves the choice for this run.
void Settings::_store(const QString& key, const QVariant& value) const {
    QSettings file(_settings_path(), QSettings::IniFormat);
    file.setValue(key, value);
    file.sync();
}

void Settings::_on_foreground() {
    // The device's dark mode may have changed in the meantime; a fixed "light" or "dark" does not
    // depend on it.
    if (_appearance == "system") {
        _apply(true);
    }
}

void Settings::_apply(bool notify) {
    const bool dark = is_dark();
    // The first call passes notify as false, so the look is shown even if it equals the initial
    // _shown_dark. Going from "system" on a dark device to "dark" ends here: the choice is stored,
    // but nothing is redrawn or signalled.
    if (notify && dark == _shown_dark) {
        return;
    }
    _shown_dark = dark;
    _show_look(dark);
    if (notify) {
        emit appearance_changed();
    }
}
