#pragma once

#include <soci/soci.h>

#include <optional>
#include <string>

namespace tolvani {

struct SessionRow {
    std::string id;
    std::string user_id;
    std::string refresh_id;
    long long refresh_expires_at = 0;
    bool revoked = false;
};

// The sessions table: one row per sign-in; the row's refresh_id names the one refresh token that may
// still be used.
class SessionRepository {
  public:
    explicit SessionRepository(soci::session& session) : session_(session) {}

    void insert(const SessionRow& row, long long now);
    std::optional<SessionRow> find(const std::string& id);
    // Replaces the refresh id only when it still is `expected`; false when another refresh won.
    bool rotate(const std::string& id, const std::string& expected, const std::string& next,
                long long refresh_expires_at);
    void revoke(const std::string& id);
    void revoke_all_of_user(const std::string& user_id);

  private:
    soci::session& session_;
};

}  // namespace tolvani
