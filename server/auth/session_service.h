#pragma once

#include <boost/asio/awaitable.hpp>
#include <chrono>
#include <functional>
#include <string>

#include "auth/live_session_cache.h"
#include "auth/token_service.h"
#include "auth/user_quota.h"
#include "core/caller.h"
#include "store/database.h"

namespace tolvani {

struct TokenPair {
    std::string token;
    std::string refresh_token;
};

// Sessions: one per sign-in, each with an access token and one live refresh token. Revocation is
// stored, so it holds across restarts and nodes.
class SessionService {
  public:
    // Told after a session has been revoked, e.g. to close its sockets.
    using RevocationListener = std::function<boost::asio::awaitable<void>(std::string session_id)>;

    SessionService(Database& database, TokenService tokens, std::chrono::seconds access_lifetime,
                   std::chrono::seconds refresh_lifetime, QuotaLimits quota_limits);

    // Opens a session for a user who has just proven who they are; runs on a database thread.
    TokenPair open(soci::session& session, const std::string& user_id, const std::string& username);

    boost::asio::awaitable<TokenPair> refresh(std::string refresh_token);
    // The caller behind an access token; throws ApiError 16 for any token that is not good.
    boost::asio::awaitable<Caller> authenticate(std::string access_token);
    // The two halves of authenticate: the token's signature and expiry, which cost no database work,
    // and the session it names.
    Caller claimed_caller(const std::string& access_token) const;
    boost::asio::awaitable<void> require_live_session(Caller caller);
    UserQuota& quota() { return quota_; }
    // Whether the caller's session still stands (not revoked, not deleted with its account), as the
    // database said at most LiveSessionCache::kFreshness ago.
    boost::asio::awaitable<bool> is_live(Caller caller);
    boost::asio::awaitable<void> revoke(std::string session_id);
    // After the user's sessions have gone from the database (a deleted account).
    void forget_sessions_of(const std::string& user_id);
    // Set before the server starts.
    void set_revocation_listener(RevocationListener listener) { revocation_listener_ = std::move(listener); }

  private:
    TokenPair issue(const std::string& user_id, const std::string& username, const std::string& session_id,
                    const std::string& refresh_id, long long now) const;

    Database& database_;
    TokenService tokens_;
    std::chrono::seconds access_lifetime_;
    std::chrono::seconds refresh_lifetime_;
    RevocationListener revocation_listener_;
    UserQuota quota_;
    LiveSessionCache live_sessions_;
};

}  // namespace tolvani
