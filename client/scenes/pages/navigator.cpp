#include "scenes/pages/navigator.h"

#include "scenes/games/match_pages.h"
#include "scenes/pages/chat_page.h"
#include "scenes/pages/friend_page.h"
#include "ui/games_catalog.h"

void Navigator::open_match(const QString& match_id, const QString& game_id) {
    push(MatchPages::create(GamesCatalog::get_game(game_id).scene, match_id));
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
