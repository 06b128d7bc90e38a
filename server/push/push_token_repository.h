#pragma once

#include <soci/soci.h>

#include <string>
#include <vector>

namespace tolvani {

// The push_tokens table: each device token belongs to the user, and the session, that registered it last.
class PushTokenRepository {
  public:
    explicit PushTokenRepository(soci::session& session) : session_(session) {}

    void save(const std::string& token, const std::string& user_id, const std::string& session_id,
              long long now);
    void remove_of_session(const std::string& user_id, const std::string& session_id);
    void remove(const std::string& token, const std::string& user_id);
    void remove_all_of(const std::string& user_id);
    std::vector<std::string> tokens_of(const std::string& user_id);

  private:
    soci::session& session_;
};

}  // namespace tolvani
