#pragma once

#include <soci/soci.h>

#include <optional>
#include <string>
#include <vector>

namespace tolvani {

struct UserRow {
    std::string id;
    std::string username;
    std::string display_name;
    std::string avatar_url;
    std::string email;
};

struct Credentials {
    std::string user_id;
    std::string password_hash;
};

struct ProfileChange {
    std::optional<std::string> username;
    std::optional<std::string> display_name;
    std::optional<std::string> avatar_url;
};

// The users table. Usernames and e-mail addresses arrive normalised (lower case).
class UserRepository {
  public:
    explicit UserRepository(soci::session& session) : session_(session) {}

    std::optional<Credentials> credentials_by_email(const std::string& email);
    std::optional<UserRow> find(const std::string& id);
    // The users among `ids` that exist, each once, in the order asked.
    std::vector<UserRow> find_many(const std::vector<std::string>& ids);
    std::optional<UserRow> find_by_username(const std::string& username);
    bool username_taken(const std::string& username);
    void insert(const UserRow& user, const std::string& password_hash, long long now);
    void update_profile(const std::string& id, const ProfileChange& change, long long now);
    // Deletes the account; rows that reference it go with it.
    void remove(const std::string& id);

  private:
    soci::session& session_;
};

}  // namespace tolvani
