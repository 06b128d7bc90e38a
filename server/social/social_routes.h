/*
 * Declares one function per social area that adds its endpoints to the route table, given the
 * service behind them and the authenticator.
 */
#pragma once

#include "net/authenticator.h"
#include "net/router.h"
#include "social/chat_service.h"
#include "social/friend_service.h"
#include "social/leaderboard_service.h"
#include "social/notification_service.h"

namespace tolvani {

// The HTTP endpoints of friends, leaderboards, chat history and notifications.
void add_friend_routes(Routes& routes, FriendService& friends, Authenticator& authenticator);
void add_leaderboard_routes(Routes& routes, LeaderboardService& leaderboards, Authenticator& authenticator);
void add_chat_routes(Routes& routes, ChatService& chats, Authenticator& authenticator);
// The handlers keep references to notifications and authenticator, so both must outlive the
// routes.
void add_notification_routes(Routes& routes, NotificationService& notifications,
                             Authenticator& authenticator);

}  // namespace tolvani
