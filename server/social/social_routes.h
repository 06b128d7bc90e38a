#pragma once

#include "auth/session_service.h"
#include "net/router.h"
#include "social/chat_service.h"
#include "social/friend_service.h"
#include "social/leaderboard_service.h"
#include "social/notification_service.h"

namespace tolvani {

// The HTTP endpoints of friends, leaderboards, chat history and notifications.
void add_friend_routes(Router& router, FriendService& friends, SessionService& sessions);
void add_leaderboard_routes(Router& router, LeaderboardService& leaderboards, SessionService& sessions);
void add_chat_routes(Router& router, ChatService& chats, SessionService& sessions);
void add_notification_routes(Router& router, NotificationService& notifications, SessionService& sessions);

}  // namespace tolvani
