#include "push/push_token_repository.h"

namespace tolvani {

void PushTokenRepository::save(const std::string& token, const std::string& user_id,
                               const std::string& session_id, long long now) {
    session_
        << "INSERT INTO push_tokens (token, user_id, session_id, updated_at) "
           "VALUES (:token, :user_id, :session_id, :now) ON CONFLICT (token) DO UPDATE SET "
           "user_id = excluded.user_id, session_id = excluded.session_id, updated_at = excluded.updated_at",
        soci::use(token), soci::use(user_id), soci::use(session_id), soci::use(now);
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
    statement.execute(false);
    std::vector<std::string> tokens;
    while (statement.fetch()) {
        tokens.push_back(token);
    }
    return tokens;
}

}  // namespace tolvani
