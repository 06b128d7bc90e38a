#include "ui/app_look.h"

#include <QApplication>
#include <QFile>
#include <QPalette>

#include "ui/app_style.h"
#include "ui/palette.h"
#include "ui/theme_builder.h"

namespace {

QString read_sheet(const QString& resource) {
    QFile file(resource);
    file.open(QIODevice::ReadOnly);
    return QString::fromUtf8(file.readAll());
}

}  // namespace

void AppLook::apply(bool dark) {
    static const QString light_sheet = read_sheet(":/ui/theme_light.qss");
    static const QString dark_sheet = read_sheet(":/ui/theme_dark.qss");
    if (!qobject_cast<AppStyle*>(QApplication::style())) {
        QApplication::setStyle(new AppStyle);
    }
    Palette::apply(dark);
    // The committed sheets stand for the base font size; a larger desktop font builds its own.
    const double text_scale = ThemeBuilder::desktop_text_scale();
    ThemeBuilder::set_text_scale(text_scale);
    qApp->setStyleSheet(text_scale == 1.0 ? (dark ? dark_sheet : light_sheet)
                                          : ThemeBuilder::build(text_scale));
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
}
