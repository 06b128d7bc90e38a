/*
 * Opens, renews, checks and revokes sessions, tying signed tokens to a session row in the
 * database. open() inserts the row and signs two tokens that carry its id, and refresh() replaces
 * the row's refresh id and signs a new pair. authenticate() checks the token by itself first, then
 * the session through is_live(), which asks the cache before the database.
 */
#include "auth/session_service.h"

#include "core/clock.h"
#include "core/ids.h"
#include "core/status.h"
#include "store/session_repository.h"
#include "store/user_repository.h"

namespace tolvani {
namespace {

ApiError not_signed_in() {
    return ApiError(StatusCode::kUnauthenticated,
                    "Deine Anmeldung ist ungültig oder abgelaufen. Bitte melde dich neu an.");
}

}  // namespace

SessionService::SessionService(Database& database, TokenService tokens, std::chrono::seconds access_lifetime,
                               std::chrono::seconds refresh_lifetime, QuotaLimits quota_limits)
    : database_(database),
      tokens_(std::move(tokens)),
      access_lifetime_(access_lifetime),
      refresh_lifetime_(refresh_lifetime),
      quota_(quota_limits) {}

// Stores nothing: the caller must have written refresh_id to the session row, or the refresh token
// signed here could not be rotated later. The access token gets an empty id.
TokenPair SessionService::issue(const std::string& user_id, const std::string& username,
                                const std::string& session_id, const std::string& refresh_id,
                                long long now) const {
    TokenClaims access{user_id, username, session_id, "access", "", now, now + access_lifetime_.count()};
    TokenClaims refresh{
        user_id, username, session_id, "refresh", refresh_id, now, now + refresh_lifetime_.count()};
    return {tokens_.sign(access), tokens_.sign(refresh)};
}

TokenPair SessionService::open(soci::session& session, const std::string& user_id,
                               const std::string& username) {
    long long now = unix_seconds();
    SessionRow row{random_uuid(), user_id, random_uuid(), now + refresh_lifetime_.count(), false};
    // Uses the caller's database session; if that work were rolled back, the pair would name a
    // session that does not exist.
    SessionRepository(session).insert(row, now);
    return issue(user_id, username, row.id, row.refresh_id, now);
}

boost::asio::awaitable<TokenPair> SessionService::refresh(std::string refresh_token) {
    long long now = unix_seconds();
    std::optional<TokenClaims> claims = tokens_.verify(refresh_token, "refresh", now);
    // A token without an id reads as an empty one and is refused here, since rotation needs the id
    // to compare.
    if (!claims || claims->token_id.empty()) {
        throw not_signed_in();
    }
    // A normal app refreshes a few times an hour; each rotation is a write.
    UserQuota::Ticket share = co_await quota_.enter_or_refuse_later(claims->user_id, Cost::kWrite);
    // Carries the outcome out of the transaction. Throwing on reuse inside it would roll the
    // revocation back.
    struct Rotation {
        std::optional<TokenPair> pair;
        bool reused = false;
    };
    Rotation rotation = co_await database_.transact([&](soci::session& session) {
        SessionRepository sessions(session);
        // Read again so that the new tokens carry the username as stored now, and a deleted
        // account gets none.
        std::optional<UserRow> user = UserRepository(session).find(claims->user_id);
        std::string next_refresh_id = random_uuid();
        if (user && sessions.rotate(claims->session_id, claims->token_id, next_refresh_id,
                                    now + refresh_lifetime_.count())) {
            return Rotation{issue(user->id, user->username, claims->session_id, next_refresh_id, now), false};
        }
        // A genuine refresh token of a live session that has been rotated away: someone else holds a
        // copy of it, so neither holder keeps the session.
        std::optional<SessionRow> row = sessions.find(claims->session_id);
        // False for a row that is gone, already revoked or another user's; those get the refusal
        // without another revocation or a call to the listener.
        bool reused = row && !row->revoked && row->user_id == claims->user_id;
        if (reused) {
            sessions.revoke(claims->session_id);
            live_sessions_.forget_session(claims->session_id);
        }
        return Rotation{std::nullopt, reused};
    });
    // Told after the transaction has ended, so that it hears only of a stored revocation, and
    // before the refusal below leaves the coroutine.
    if (rotation.reused && revocation_listener_) {
        co_await revocation_listener_(claims->session_id);
    }
    if (!rotation.pair) {
        throw not_signed_in();
    }
    co_return *rotation.pair;
}

// A revoked session still passes here until its access token expires; a caller that needs a
// standing session must also await require_live_session().
Caller SessionService::claimed_caller(const std::string& access_token) const {
    std::optional<TokenClaims> claims = tokens_.verify(access_token, "access", unix_seconds());
    if (!claims) {
        throw not_signed_in();
    }
    return Caller{claims->user_id, claims->username, claims->session_id};
}

boost::asio::awaitable<bool> SessionService::is_live(Caller caller) {
    if (live_sessions_.contains(caller)) {
        co_return true;
    }
    // Must come before the query: a revocation that arrives while the row is being read then shows
    // as a changed generation, and the outdated answer is not cached.
    std::uint64_t asked_at = live_sessions_.generation();
    std::optional<SessionRow> row = co_await database_.run(
        [&](soci::session& session) { return SessionRepository(session).find(caller.session_id); });
    bool live = row && !row->revoked && row->user_id == caller.user_id;
    // Only a live answer is remembered; a session that is not live is looked up again on the next
    // request.
    if (live) {
        live_sessions_.remember(caller, asked_at);
    }
    co_return live;
}

boost::asio::awaitable<void> SessionService::require_live_session(Caller caller) {
    // Awaited apart from the condition: GCC 12 miscompiles a throw after `if (!co_await ...)`.
    bool live = co_await is_live(caller);
    if (!live) {
        throw not_signed_in();
    }
}

boost::asio::awaitable<Caller> SessionService::authenticate(std::string access_token) {
    Caller caller = claimed_caller(access_token);
    co_await require_live_session(caller);
    co_return caller;
}

boost::asio::awaitable<void> SessionService::revoke(std::string session_id) {
    co_await database_.run([&](soci::session& session) { SessionRepository(session).revoke(session_id); });
    // After the database, not before: a request in between could otherwise read the row as still
    // live and cache it again.
    live_sessions_.forget_session(session_id);
    if (revocation_listener_) {
        co_await revocation_listener_(std::move(session_id));
    }
}

void SessionService::forget_sessions_of(const std::string& user_id) {
    // Clears only the cache, so the rows must be gone by now, or the next is_live() would find
    // them and remember them again.
    live_sessions_.forget_user(user_id);
}

}  // namespace tolvani
