/*
 * Builds the page for a match, friend or chat and hands it to push(), with inputs and topic set
 * beforehand because a page builds its content when it is first shown.
 */
#include "scenes/pages/navigator.h"

#include "scenes/games/game_pages.h"
#include "scenes/pages/chat_page.h"
#include "scenes/pages/friend_page.h"
#include "services/alerts.h"
#include "ui/games_catalog.h"

void Navigator::open_match(const QString& match_id, const QString& game_id) {
    Page* page = GamePages::match_page(GamesCatalog::get_game(game_id).scene, match_id);
    page->topic = Alerts::match_topic(match_id);
    push(page);
}

void Navigator::open_history(const QString& match_id, const QString& game_id) {
    // A null page means the game has no history to show, so nothing is pushed.
    if (Page* page = GamePages::history_page(GamesCatalog::get_game(game_id).scene, match_id)) {
        push(page);
    }
}

void Navigator::open_friend(const UserRecord& user) {
    auto* page = new FriendPage;
    page->friend_user = user;
    page->topic = Alerts::friend_topic(user.id);
    push(page);
}

void Navigator::open_chat(const UserRecord& user) {
    auto* page = new ChatPage;
    page->other = user;
    page->topic = Alerts::chat_topic(user.id);
    push(page);
}
