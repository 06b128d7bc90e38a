#pragma once

#include <QString>
#include <QStringList>

class Navigator;

// Challenging one friend from the friends pages. With exactly one game for several players, its
// new-match page opens with the friend picked; otherwise the games tab, where the user picks the game.
class ChallengeRule {
  public:
    static void apply(Navigator* shell, const QString& friend_id);
    // The catalogue's games that more than one can play, in table order.
    static QStringList multiplayer_games();

    ChallengeRule() = delete;
};
