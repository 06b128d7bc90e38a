#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <utility>

// One game the app can offer; callers treat it as read-only.
struct GameInfo {
    QString name;
    QString tagline{};
    QColor color;
    QString icon;  // resource path of the game's picture
    int min_players = 1;
    int max_players = 1;
    // Names the match screen that plays the game; empty: the placeholder page.
    QString scene{};
};

// The fixed table of games, keyed by the game id that the match server uses.
class GamesCatalog {
  public:
    // Inline, so that it is initialised before the table of match pages that another file keys by it.
    static inline const QString DICE_SCENE = "scenes/games/dice/dice_game";
    static inline const QString CONNECT_FOUR_SCENE = "scenes/games/connect_four/connect_four_page";
    static const QList<std::pair<QString, GameInfo>> GAMES;

    // Never fails: an id the table lacks gets a neutral entry, so its matches can still be shown.
    static GameInfo get_game(const QString& game_id);
    // The games offered for new matches, in table order.
    static QStringList ids();

    GamesCatalog() = delete;

  private:
    static GameInfo _fallback(const QString& game_id);
    static QString _capitalised_words(const QString& game_id);
};
