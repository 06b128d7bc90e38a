#pragma once

#include <boost/asio/awaitable.hpp>

#include "auth/session_service.h"
#include "core/caller.h"
#include "match/match_service.h"
#include "match/notice_sender.h"
#include "net/rpc_registry.h"
#include "social/social_api.h"
#include "store/database.h"

namespace tolvani {

// "delete_account": the account goes with its profile, sessions, friendships, chats, notifications,
// leaderboard records and push tokens. Its active matches with others are cancelled; finished ones
// stay for the other players, who see the player's id without a user behind it.
class AccountDeletion {
  public:
    AccountDeletion(Database& database, SessionService& sessions, MatchService& matches, SocialApi& social,
                    NoticeSender& notices)
        : database_(database), sessions_(sessions), matches_(matches), social_(social), notices_(notices) {}

    boost::asio::awaitable<void> delete_account(Caller caller);
    void register_call(RpcCalls& rpc);

  private:
    std::vector<Notification> remove_all(soci::session& session, const std::string& user_id);

    Database& database_;
    SessionService& sessions_;
    MatchService& matches_;
    SocialApi& social_;
    NoticeSender& notices_;
};

}  // namespace tolvani
