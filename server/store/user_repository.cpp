/*
 * Reads and writes user accounts. Profile lookups select the same columns and come back as a
 * UserRow, while the password hash is read only by credentials_by_email() and written only by
 * insert(). A user who does not exist is an empty optional or is left out of the list, not an
 * error.
 */
#include "store/user_repository.h"

#include <set>

namespace tolvani {
namespace {

// first_user() reads these by position, and find_many() binds its fields in the same order, so a
// change here has to be made in both.
constexpr const char* kUserColumns = "id, username, display_name, avatar_url, email";

std::optional<UserRow> first_user(soci::rowset<soci::row>& rows) {
    // Returns from within the loop at the first row; with no rows the loop body does not run. A
    // null in one of the columns makes get() throw.
    for (const soci::row& row : rows) {
        return UserRow{row.get<std::string>(0), row.get<std::string>(1), row.get<std::string>(2),
                       row.get<std::string>(3), row.get<std::string>(4)};
    }
    return std::nullopt;
}

}  // namespace

std::optional<Credentials> UserRepository::credentials_by_email(const std::string& email) {
    Credentials credentials;
    session_ << "SELECT id, password_hash FROM users WHERE email = :email", soci::use(email),
        soci::into(credentials.user_id), soci::into(credentials.password_hash);
    // Without a row the two fields were not filled, so they must not be returned.
    if (!session_.got_data()) {
        return std::nullopt;
    }
    return credentials;
}

std::optional<UserRow> UserRepository::find(const std::string& id) {
    soci::rowset<soci::row> rows =
        (session_.prepare << "SELECT " << kUserColumns << " FROM users WHERE id = :id", soci::use(id));
    return first_user(rows);
}

std::optional<UserRow> UserRepository::find_by_username(const std::string& username) {
    soci::rowset<soci::row> rows =
        (session_.prepare << "SELECT " << kUserColumns << " FROM users WHERE username = :username",
         soci::use(username));
    return first_user(rows);
}

std::vector<UserRow> UserRepository::find_many(const std::vector<std::string>& ids) {
    std::vector<UserRow> users;
    std::set<std::string> seen;
    std::string id;
    UserRow user;
    // Prepared once and bound to the local id and user, so each run below reads and writes these
    // same two variables. They have to outlive the statement and are therefore declared before it.
    soci::statement lookup =
        (session_.prepare << "SELECT " << kUserColumns << " FROM users WHERE id = :id", soci::use(id),
         soci::into(user.id), soci::into(user.username), soci::into(user.display_name),
         soci::into(user.avatar_url), soci::into(user.email));
    for (const std::string& asked : ids) {
        // An id asked for twice is looked up once. For a, b, a with b unknown, the result holds
        // just a; found users keep the order in which they were first asked for.
        if (!seen.insert(asked).second) {
            continue;
        }
        id = asked;
        // Runs the query with the current id and fetches its row into user; false means that there
        // is none. The user is copied into the list, as the next run overwrites it.
        if (lookup.execute(true)) {
            users.push_back(user);
        }
    }
    return users;
}

bool UserRepository::username_taken(const std::string& username) {
    int count = 0;
    session_ << "SELECT COUNT(*) FROM users WHERE username = :username", soci::use(username),
        soci::into(count);
    return count > 0;
}

void UserRepository::insert(const UserRow& user, const std::string& password_hash, long long now) {
    // The time is bound twice, as created_at and updated_at have a placeholder each and start out
    // equal.
    session_
        << "INSERT INTO users (id, username, display_name, avatar_url, email, password_hash, created_at, "
           "updated_at) VALUES (:id, :username, :display_name, :avatar_url, :email, :password_hash, :now, "
           ":now2)",
        soci::use(user.id), soci::use(user.username), soci::use(user.display_name),
        soci::use(user.avatar_url), soci::use(user.email), soci::use(password_hash), soci::use(now),
        soci::use(now);
}

void UserRepository::update_profile(const std::string& id, const ProfileChange& change, long long now) {
    // Each field is written only when given; COALESCE keeps the stored value for a null.
    soci::indicator username_given = change.username ? soci::i_ok : soci::i_null;
    soci::indicator display_name_given = change.display_name ? soci::i_ok : soci::i_null;
    soci::indicator avatar_given = change.avatar_url ? soci::i_ok : soci::i_null;
    // SOCI needs a string to bind even for a field that was not given; the null indicator makes it
    // send null, whatever the string holds.
    std::string username = change.username.value_or("");
    std::string display_name = change.display_name.value_or("");
    std::string avatar_url = change.avatar_url.value_or("");
    // With only a display name given, username and avatar_url arrive as null and keep their stored
    // values. updated_at moves to now even when no field was given, and an unknown id updates
    // nothing.
    session_ << "UPDATE users SET username = COALESCE(:username, username), "
                "display_name = COALESCE(:display_name, display_name), "
                "avatar_url = COALESCE(:avatar_url, avatar_url), updated_at = :now WHERE id = :id",
        soci::use(username, username_given), soci::use(display_name, display_name_given),
        soci::use(avatar_url, avatar_given), soci::use(now), soci::use(id);
}

void UserRepository::remove(const std::string& id) {
    session_ << "DELETE FROM users WHERE id = :id", soci::use(id);
}

}  // namespace tolvani
