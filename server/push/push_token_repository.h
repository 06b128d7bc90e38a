#pragma once

#include <soci/soci.h>

#include <string>
#include <vector>

namespace tolvani {

// The push_tokens table: each device token belongs to the user, and the session, that registered it last.
// updated_at is when it was registered last, in Unix milliseconds (rows of servers before the token limit
// hold seconds, which sort as older), at least one more than the user's newest before, so that the
// order of a user's registrations is strict.
class PushTokenRepository {
  public:
    explicit PushTokenRepository(soci::session& session) : session_(session) {}

    // Inside a write transaction: saves the token as the user's newest and drops the user's oldest
    // beyond `limit`.
    void save(const std::string& token, const std::string& user_id, const std::string& session_id,
              long long now_millis, int limit);
    void remove_of_session(const std::string& user_id, const std::string& session_id);
    void remove(const std::string& token, const std::string& user_id);
    void remove_all_of(const std::string& user_id);
    // Every token of the user, by token.
    std::vector<std::string> tokens_of(const std::string& user_id);
    // The user's `limit` newest tokens, by token.
    std::vector<std::string> newest_tokens_of(const std::string& user_id, int limit);

  private:
    std::vector<std::string> fetch_tokens(soci::statement& statement, std::string& token);

    soci::session& session_;
};

}  // namespace tolvani
