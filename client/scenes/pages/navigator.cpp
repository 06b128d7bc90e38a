#include "scenes/pages/navigator.h"

#include "scenes/games/game_pages.h"
#include "scenes/pages/chat_page.h"
#include "scenes/pages/friend_page.h"
#include "ui/games_catalog.h"

void Navigator::open_match(const QString& match_id, const QString& game_id) {
    push(GamePages::match_page(GamesCatalog::get_game(game_id).scene, match_id));
}

void Navigator::open_history(const QString& match_id, const QString& game_id) {
    if (Page* page = GamePages::history_page(GamesCatalog::get_game(game_id).scene, match_id)) {
        push(page);
    }
}

void Navigator::open_friend(const UserRecord& user) {
    auto* page = new FriendPage;
    page->friend_user = user;
    push(page);
}

void Navigator::open_chat(const UserRecord& user) {
    auto* page = new ChatPage;
    page->other = user;
    push(page);
}
