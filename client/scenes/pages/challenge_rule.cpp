/*
 * Picks the page for challenging a friend by how many catalogue games allow more than one player,
 * counted afresh on each call.
 */
#include "scenes/pages/challenge_rule.h"

#include "scenes/pages/navigator.h"
#include "scenes/pages/new_match_page.h"
#include "ui/games_catalog.h"

void ChallengeRule::apply(Navigator* shell, const QString& friend_id) {
    const QStringList games = multiplayer_games();
    // No game at all also ends here, so first() below has an element.
    if (games.size() != 1) {
        shell->show_tab(Navigator::TAB_GAMES);
        return;
    }
    auto* page = new NewMatchPage;
    page->game_id = games.first();
    page->preselected = {friend_id};
    shell->push(page);
}

QStringList ChallengeRule::multiplayer_games() {
    QStringList games;
    for (const QString& id : GamesCatalog::ids()) {
        if (GamesCatalog::get_game(id).max_players > 1) {
            games.append(id);
        }
    }
    return games;
}
