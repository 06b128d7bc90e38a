#pragma once

#include <QColor>
#include <QList>
#include <QMap>
#include <QString>

// Every colour the app shows: thirteen roles that follow the appearance, and fixed colours that
// do not. Widgets read the roles when they are built or drawn.
class Palette {
  public:
    using Table = QMap<QString, QColor>;

    static const Table LIGHT;
    static const Table DARK;

    static bool dark;
    static QColor BACKGROUND;
    static QColor SURFACE;
    static QColor SURFACE_HOVER;
    static QColor SURFACE_PRESSED;
    static QColor LINE;
    static QColor INK;
    static QColor MUTED;
    static QColor PRIMARY;
    static QColor PRIMARY_DARK;
    static QColor PRIMARY_SOFT;
    static QColor DANGER;
    static QColor DANGER_SOFT;
    static QColor LOGIN_BACKGROUND;

    // Constant expressions, so that tables in other files can copy them during static initialisation.
    static constexpr QColor ORANGE{0xef, 0x9f, 0x27};
    static constexpr QColor GREEN{0x1d, 0x9e, 0x75};
    static constexpr QColor RED{0xd8, 0x5a, 0x30};
    static constexpr QColor PURPLE{0x7f, 0x77, 0xdd};
    static constexpr QColor CREAM{0xf1, 0xef, 0xe8};
    static const QList<QColor> ACCENTS;

    static void apply(bool use_dark);
    // The same accent for the same id on every device and in every run.
    static QColor accent_for(const QString& id);

    Palette() = delete;
};
