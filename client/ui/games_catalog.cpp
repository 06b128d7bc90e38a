/*
 * Answers lookups by game id from a fixed table, searched from the top. get_game returns a copy of
 * the matching entry or, for an unknown id, one that _fallback makes up with a readable name. ids
 * lists the table's keys alone, so a made-up game is not among them.
 */
#include "ui/games_catalog.h"

#include <QRegularExpression>

#include "ui/palette.h"

const QList<std::pair<QString, GameInfo>> GamesCatalog::GAMES = {
    {"dice",
     {.name = "Dice",
      .tagline = "Fünf Würfel, drei Würfe, dreizehn Runden.",
      .color = Palette::ORANGE,
      .icon = ":/assets/images/dice-5.svg",
      .min_players = 1,
      .max_players = 4,
      .scene = DICE_SCENE}},
    {"connect_four",
     {.name = "Vier gewinnt",
      .tagline = "Vier in einer Reihe gewinnt.",
      .color = Palette::PURPLE,
      .icon = ":/assets/images/connect-four.svg",
      .min_players = 2,
      .max_players = 2,
      .scene = CONNECT_FOUR_SCENE}},
};

GameInfo GamesCatalog::get_game(const QString& game_id) {
    for (const auto& [id, info] : GAMES) {
        if (id == game_id) {
            return info;
        }
    }
    return _fallback(game_id);
}

QStringList GamesCatalog::ids() {
    QStringList ids;
    for (const auto& entry : GAMES) {
        ids.append(entry.first);
    }
    return ids;
}

// Built at each lookup, so that its colour follows the appearance of the moment.
GameInfo GamesCatalog::_fallback(const QString& game_id) {
    // Tagline and scene stay empty, and the empty scene leads to the placeholder page.
    return {.name = _capitalised_words(game_id),
            .color = Palette::MUTED,
            .icon = ":/assets/images/dice-1.svg",
            .min_players = 1,
            .max_players = 1};
}

// word_guess → Word Guess, miniGolf → Mini Golf.
QString GamesCatalog::_capitalised_words(const QString& game_id) {
    // The second alternative matches the spot between a small and a capital letter without
    // consuming either, so no letter is lost. Skipping empty parts drops doubled or leading
    // underscores: _a__b gives A B.
    static const QRegularExpression boundary("_|(?<=\\p{Ll})(?=\\p{Lu})");
    QStringList words = game_id.split(boundary, Qt::SkipEmptyParts);
    for (QString& word : words) {
        // The rest is lowered too, so miniGOLF also becomes Mini Golf.
        word = word.left(1).toUpper() + word.mid(1).toLower();
    }
    return words.join(' ');
}
