/*
 * Keeps the push_tokens table through the session it is given and opens no transaction itself, so
 * the caller decides what belongs together. save() moves a token to its latest user and session
 * and trims that user's list, using the order that newest_tokens_of() reads by. Both reading
 * methods prepare a statement and leave the row loop to fetch_tokens().
 */
#include "push/push_token_repository.h"

#include <algorithm>

namespace tolvani {

void PushTokenRepository::save(const std::string& token, const std::string& user_id,
                               const std::string& session_id, long long now_millis, int limit) {
    long long newest = 0;
    // MAX over no rows is null, and SOCI throws on a null fetched without an indicator.
    soci::indicator newest_indicator = soci::i_null;
    session_ << "SELECT MAX(updated_at) FROM push_tokens WHERE user_id = :user_id", soci::use(user_id),
        soci::into(newest, newest_indicator);
    // Keeps the order strict when the clock stands still or runs back: with a newest of 1000, a
    // clock of 990 gives 1001 and a clock of 1005 gives 1005.
    long long registered_at = newest_indicator == soci::i_ok ? std::max(now_millis, newest + 1) : now_millis;
    session_
        << "INSERT INTO push_tokens (token, user_id, session_id, updated_at) "
           "VALUES (:token, :user_id, :session_id, :registered_at) ON CONFLICT (token) DO UPDATE SET "
           "user_id = excluded.user_id, session_id = excluded.session_id, updated_at = excluded.updated_at",
        soci::use(token), soci::use(user_id), soci::use(session_id), soci::use(registered_at);
    // Runs after the insert so that the new token counts: with a limit of 10, an eleventh pushes
    // out the oldest. Equal times are settled by token, as in newest_tokens_of().
    session_ << "DELETE FROM push_tokens WHERE user_id = :user_id AND token NOT IN (SELECT token FROM "
                "push_tokens WHERE user_id = :same_user ORDER BY updated_at DESC, token LIMIT :limit)",
        soci::use(user_id), soci::use(user_id), soci::use(limit);
}

void PushTokenRepository::remove_of_session(const std::string& user_id, const std::string& session_id) {
    session_ << "DELETE FROM push_tokens WHERE user_id = :user_id AND session_id = :session_id",
        soci::use(user_id), soci::use(session_id);
}

void PushTokenRepository::remove(const std::string& token, const std::string& user_id) {
    session_ << "DELETE FROM push_tokens WHERE token = :token AND user_id = :user_id", soci::use(token),
        soci::use(user_id);
}

void PushTokenRepository::remove_all_of(const std::string& user_id) {
    session_ << "DELETE FROM push_tokens WHERE user_id = :user_id", soci::use(user_id);
}

std::vector<std::string> PushTokenRepository::tokens_of(const std::string& user_id) {
    std::string token;
    soci::statement statement =
        (session_.prepare << "SELECT token FROM push_tokens WHERE user_id = :user_id ORDER BY token",
         soci::use(user_id), soci::into(token));
    return fetch_tokens(statement, token);
}

std::vector<std::string> PushTokenRepository::newest_tokens_of(const std::string& user_id, int limit) {
    std::string token;
    soci::statement statement = (session_.prepare << "SELECT token FROM push_tokens WHERE user_id = :user_id "
                                                     "ORDER BY updated_at DESC, token LIMIT :limit",
                                 soci::use(user_id), soci::use(limit), soci::into(token));
    std::vector<std::string> tokens = fetch_tokens(statement, token);
    // The query has to order by time for LIMIT to pick the newest; the order by token is restored
    // afterwards.
    std::sort(tokens.begin(), tokens.end());
    return tokens;
}

// `token` must be the string that the statement was prepared to read into: each fetch() overwrites
// it, and the value is copied before the next.
std::vector<std::string> PushTokenRepository::fetch_tokens(soci::statement& statement, std::string& token) {
    statement.execute(false);
    std::vector<std::string> tokens;
    while (statement.fetch()) {
        tokens.push_back(token);
    }
    return tokens;
}

}  // namespace tolvani
