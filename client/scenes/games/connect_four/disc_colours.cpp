/*
 * Gives each player a disc colour, from the avatar or else from the id; players are taken in
 * order, so an earlier one keeps its colour.
 */
#include "scenes/games/connect_four/disc_colours.h"

#include "ui/avatars.h"
#include "ui/palette.h"

QHash<QString, QColor> DiscColours::of(const QStringList& players, const QHash<QString, UserRecord>& users) {
    QHash<QString, QColor> colours;
    for (const QString& id : players) {
        QColor colour = _avatar_colour(id, users);
        // Two players at most against four accents: this ends within two steps.
        for (int next = 0; colours.values().contains(colour); ++next) {
            // If both avatars have the first accent, step 0 tries it again in vain and step 1
            // takes the second.
            colour = Palette::ACCENTS[next % Palette::ACCENTS.size()];
        }
        colours.insert(id, colour);
    }
    return colours;
}

QColor DiscColours::_avatar_colour(const QString& id, const QHash<QString, UserRecord>& users) {
    const std::optional<AvatarChoice> choice = Avatars::parse(users.value(id).avatar_url);
    return choice ? choice->color : Palette::accent_for(id);
}
