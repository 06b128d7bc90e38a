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

    static const QColor ORANGE;
    static const QColor GREEN;
    static const QColor RED;
    static const QColor PURPLE;
    static const QColor CREAM;
    static const QList<QColor> ACCENTS;

    static void apply(bool use_dark);
    // The same accent for the same id on every device and in every run.
    static QColor accent_for(const QString& id);

    Palette() = delete;
};
