#include "services/settings.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPalette>
#include <QSettings>

#include "platform/device.h"
#include "ui/app_style.h"
#include "ui/palette.h"

namespace {

const QString APPEARANCE_KEY = QStringLiteral("display/appearance");

QString read_sheet(const QString& resource) {
    QFile file(resource);
    file.open(QIODevice::ReadOnly);
    return QString::fromUtf8(file.readAll());
}

}  // namespace

const QStringList Settings::APPEARANCES = {"system", "light", "dark"};

Settings::Settings(Device& device, const QString& data_dir, QObject* parent)
    : QObject(parent),
      _device(device),
      _data_dir(data_dir),
      _light_sheet(read_sheet(":/ui/theme_light.qss")),
      _dark_sheet(read_sheet(":/ui/theme_dark.qss")) {
    const QString stored = QSettings(_settings_path(), QSettings::IniFormat).value(APPEARANCE_KEY).toString();
    if (APPEARANCES.contains(stored)) {
        _appearance = stored;
    }
    QApplication::setStyle(new AppStyle);
    _apply(false);
    connect(&_device, &Device::resumed, this, &Settings::_on_foreground);
    connect(&_device, &Device::focus_gained, this, &Settings::_on_foreground);
}

QString Settings::_settings_path() const {
    return QDir(_data_dir).filePath("settings.cfg");
}

bool Settings::is_dark() const {
    if (_appearance == "system") {
        return _device.supports_dark_mode() && _device.is_dark_mode();
    }
    return _appearance == "dark";
}

void Settings::set_appearance(const QString& value) {
    if (value == _appearance || !APPEARANCES.contains(value)) {
        return;
    }
    _appearance = value;
    // Other sections and keys of the file are kept; a failed write leaves the choice for this run.
    QSettings file(_settings_path(), QSettings::IniFormat);
    file.setValue(APPEARANCE_KEY, value);
    file.sync();
    _apply(true);
}

void Settings::_on_foreground() {
    if (_appearance == "system") {
        _apply(true);
    }
}

void Settings::_apply(bool notify) {
    const bool dark = is_dark();
    if (notify && dark == Palette::dark) {
        return;
    }
    Palette::apply(dark);
    qApp->setStyleSheet(dark ? _dark_sheet : _light_sheet);
    // The colour behind all widgets. Set per class, so the system palette that the desktop's dark
    // mode is read from stays untouched.
    QPalette window = QApplication::palette();
    window.setColor(QPalette::Window, Palette::BACKGROUND);
    QApplication::setPalette(window, "QWidget");
    // A text colour in the sheet would decide the placeholder's too (half transparent), so both
    // come from the fields' palette.
    QPalette field = window;
    field.setColor(QPalette::Text, Palette::INK);
    field.setColor(QPalette::PlaceholderText, Palette::MUTED);
    QApplication::setPalette(field, "QLineEdit");
    if (notify) {
        emit appearance_changed();
    }
}
