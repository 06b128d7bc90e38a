/*
 * Keeps the colours in use as static roles and switches them between a light and a dark table.
 * apply copies the chosen table into the roles through ROLES, which ties each name to its
 * variable. It only overwrites the values: a colour copied earlier stays as it was, and nothing is
 * repainted from here. accent_for is separate and picks a colour by id, whatever the appearance.
 */
#include "ui/palette.h"

#include <QCryptographicHash>
#include <QtEndian>
#include <cstdlib>

// Must stay above the roles, which read it as they are initialised: statics in one file are set up
// from top to bottom.
const Palette::Table Palette::LIGHT = {
    {"BACKGROUND", QColor(0xf1efe8)},
    {"SURFACE", QColor(0xffffff)},
    {"SURFACE_HOVER", QColor(0xf8f7f3)},
    {"SURFACE_PRESSED", QColor(0xecebe4)},
    {"LINE", QColor(0xe3e0d6)},
    {"INK", QColor(0x2c2c2a)},
    {"MUTED", QColor(0x76746c)},
    {"PRIMARY", QColor(0x1d9e75)},
    {"PRIMARY_DARK", QColor(0x168060)},
    {"PRIMARY_SOFT", QColor(0xdcefe7)},
    {"DANGER", QColor(0xc2412d)},
    {"DANGER_SOFT", QColor(0xf6e1dc)},
    {"LOGIN_BACKGROUND", QColor(0x2c2c2a)},
};

// Needs the same names as LIGHT, since a name missing here would turn its role into an invalid
// colour in dark mode.
const Palette::Table Palette::DARK = {
    {"BACKGROUND", QColor(0x1a1a18)},
    {"SURFACE", QColor(0x262624)},
    {"SURFACE_HOVER", QColor(0x2e2e2b)},
    {"SURFACE_PRESSED", QColor(0x363633)},
    {"LINE", QColor(0x383834)},
    {"INK", QColor(0xecebe6)},
    {"MUTED", QColor(0xa3a199)},
    {"PRIMARY", QColor(0x22b083)},
    {"PRIMARY_DARK", QColor(0x1b9670)},
    {"PRIMARY_SOFT", QColor(0x1c3a30)},
    {"DANGER", QColor(0xec7660)},
    {"DANGER_SOFT", QColor(0x3e2622)},
    {"LOGIN_BACKGROUND", QColor(0x1a1a18)},
};

bool Palette::dark = false;
// The roles hold the light values until the first apply.
QColor Palette::BACKGROUND = LIGHT.value("BACKGROUND");
QColor Palette::SURFACE = LIGHT.value("SURFACE");
QColor Palette::SURFACE_HOVER = LIGHT.value("SURFACE_HOVER");
QColor Palette::SURFACE_PRESSED = LIGHT.value("SURFACE_PRESSED");
QColor Palette::LINE = LIGHT.value("LINE");
QColor Palette::INK = LIGHT.value("INK");
QColor Palette::MUTED = LIGHT.value("MUTED");
QColor Palette::PRIMARY = LIGHT.value("PRIMARY");
QColor Palette::PRIMARY_DARK = LIGHT.value("PRIMARY_DARK");
QColor Palette::PRIMARY_SOFT = LIGHT.value("PRIMARY_SOFT");
QColor Palette::DANGER = LIGHT.value("DANGER");
QColor Palette::DANGER_SOFT = LIGHT.value("DANGER_SOFT");
QColor Palette::LOGIN_BACKGROUND = LIGHT.value("LOGIN_BACKGROUND");

// Order and length decide which colour accent_for gives an id, so changing either recolours
// existing ids.
const QList<QColor> Palette::ACCENTS = {ORANGE, GREEN, RED, PURPLE};

namespace {

// A new role needs a row here as well as in both tables, or apply leaves it at its light value.
const std::pair<QString, QColor*> ROLES[] = {
    {"BACKGROUND", &Palette::BACKGROUND},
    {"SURFACE", &Palette::SURFACE},
    {"SURFACE_HOVER", &Palette::SURFACE_HOVER},
    {"SURFACE_PRESSED", &Palette::SURFACE_PRESSED},
    {"LINE", &Palette::LINE},
    {"INK", &Palette::INK},
    {"MUTED", &Palette::MUTED},
    {"PRIMARY", &Palette::PRIMARY},
    {"PRIMARY_DARK", &Palette::PRIMARY_DARK},
    {"PRIMARY_SOFT", &Palette::PRIMARY_SOFT},
    {"DANGER", &Palette::DANGER},
    {"DANGER_SOFT", &Palette::DANGER_SOFT},
    {"LOGIN_BACKGROUND", &Palette::LOGIN_BACKGROUND},
};

}  // namespace

void Palette::apply(bool use_dark) {
    dark = use_dark;
    const Table& table = use_dark ? DARK : LIGHT;
    for (const auto& [name, role] : ROLES) {
        *role = table.value(name);
    }
}

QColor Palette::accent_for(const QString& id) {
    // A digest gives an id the same colour in each run and on each device, which qHash with its
    // random seed would not.
    const QByteArray digest = QCryptographicHash::hash(id.toUtf8(), QCryptographicHash::Sha1);
    // The first four bytes are read in a fixed byte order, so the processor's own order makes no
    // difference.
    const qint64 hash = qFromBigEndian<qint32>(digest.constData());
    // The hash may be negative, and so would be its remainder: -7 becomes 7 and picks index 3 of
    // the four accents. Held in 64 bits, even the lowest 32-bit value has a positive counterpart.
    return ACCENTS[std::llabs(hash) % ACCENTS.size()];
}
