/*
 * Turns an avatar choice into its stored text and back. make_url() joins key and index unchecked,
 * while parse() accepts only a known key with an index inside COLORS. describe() goes through
 * parse() before it looks up the names, so a motif needs an entry in both MOTIFS and MOTIF_NAMES,
 * and COLOR_NAMES must keep the length and order of COLORS.
 */
#include "ui/avatars.h"

#include <QRegularExpression>
#include <QStringList>

#include "ui/palette.h"

// A key must not contain a colon, since parse() splits the text there.
const QList<std::pair<QString, QString>> Avatars::MOTIFS = {
    {"fox", "🦊"},  {"bear", "🐻"},     {"panda", "🐼"},      {"koala", "🐨"},   {"tiger", "🐯"},
    {"lion", "🦁"}, {"frog", "🐸"},     {"monkey", "🐵"},     {"penguin", "🐧"}, {"owl", "🦉"},
    {"octopus", "🐙"}, {"turtle", "🐢"},   {"unicorn", "🦄"}, {"dragon", "🐲"},  {"cat", "🐱"},
    {"dog", "🐶"},     {"ghost", "👻"},    {"robot", "🤖"},   {"alien", "👽"},   {"pumpkin", "🎃"},
    {"cactus", "🌵"},  {"mushroom", "🍄"}, {"melon", "🍉"},      {"donut", "🍩"},   {"rocket", "🚀"},
    {"dice", "🎲"},    {"crown", "👑"},    {"star", "⭐"},       {"mouse", "🐭"},
};

// Fixed: an avatar looks the same in the light and the dark appearance.
const QList<QColor> Avatars::COLORS = {
    Palette::ORANGE,  Palette::GREEN,   Palette::RED,     Palette::PURPLE,
    QColor(0x4a90c2), QColor(0xe8c95a), QColor(0x2c2c2a), QColor(0xc9c3b3),
};

// A key missing here would still parse, but describe() would then leave the motif's name blank.
const QHash<QString, QString> Avatars::MOTIF_NAMES = {
    {"fox", "Fuchs"},
    {"bear", "Bär"},
    {"panda", "Panda"},
    {"koala", "Koala"},
    {"tiger", "Tiger"},
    {"lion", "Löwe"},
    {"frog", "Frosch"},
    {"monkey", "Affe"},
    {"penguin", "Pinguin"},
    {"owl", "Eule"},
    {"octopus", "Krake"},
    {"turtle", "Schildkröte"},
    {"unicorn", "Einhorn"},
    {"dragon", "Drache"},
    {"cat", "Katze"},
    {"dog", "Hund"},
    {"ghost", "Gespenst"},
    {"robot", "Roboter"},
    {"alien", "Außerirdischer"},
    {"pumpkin", "Kürbis"},
    {"cactus", "Kaktus"},
    {"mushroom", "Pilz"},
    {"melon", "Melone"},
    {"donut", "Donut"},
    {"rocket", "Rakete"},
    {"dice", "Würfel"},
    {"crown", "Krone"},
    {"star", "Stern"},
    {"mouse", "Maus"},
};

const QStringList Avatars::COLOR_NAMES = {"Orange", "Grün", "Rot", "Lila", "Blau", "Gelb", "Schwarz", "Sand"};

QString Avatars::describe(const QString& avatar_url) {
    const std::optional<AvatarChoice> choice = parse(avatar_url);
    if (!choice) {
        return {};
    }
    return QString("%1 auf %2").arg(MOTIF_NAMES.value(choice->motif), COLOR_NAMES.value(choice->color_index));
}

QString Avatars::make_url(const QString& motif, int color_index) {
    return motif + ":" + QString::number(color_index);
}

std::optional<AvatarChoice> Avatars::parse(const QString& avatar_url) {
    // Refuses spaces around the number, which toInt() would accept. A sign may stand, so "fox:+3"
    // reads as index 3.
    static const QRegularExpression whole_number("^[+-]?[0-9]+$");
    const QStringList pieces = avatar_url.split(':');
    // The empty text and "fox" give one piece, "fox:3:1" gives three; all of them are refused.
    if (pieces.size() != 2) {
        return std::nullopt;
    }
    const std::optional<QString> emoji = _emoji(pieces[0]);
    if (!emoji || !whole_number.match(pieces[1]).hasMatch()) {
        return std::nullopt;
    }
    bool fits = false;
    const int index = pieces[1].toInt(&fits);
    // Digits too large for an int leave fits false. With eight colours, 0 to 7 pass, and "fox:8"
    // is refused before COLORS is indexed.
    if (!fits || index < 0 || index >= COLORS.size()) {
        return std::nullopt;
    }
    return AvatarChoice{.motif = pieces[0], .emoji = *emoji, .color = COLORS[index], .color_index = index};
}

// The comparison is exact, so "Fox" finds nothing.
std::optional<QString> Avatars::_emoji(const QString& motif) {
    for (const auto& [key, emoji] : MOTIFS) {
        if (key == motif) {
            return emoji;
        }
    }
    return std::nullopt;
}
