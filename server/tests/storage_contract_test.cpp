// The repositories behave alike over SQLite and PostgreSQL.
#include <gtest/gtest.h>

#include "core/ids.h"
#include "store/database.h"
#include "store/migrations.h"
#include "store/session_repository.h"
#include "store/user_repository.h"
#include "support/test_server.h"

namespace tolvani::testing {
namespace {

// Exercises the user and session repositories against a real database, whose tables exist before a
// test body starts. Work runs through in_transaction, which hands a session to a short-lived
// repository; most tests write in one transaction and read in a later one, so what they see has
// been committed. Uniqueness violations and thrown errors are expected to reach the caller as
// exceptions.
class StorageContract : public DatabaseTest {
  protected:
    template <class Work>
    auto in_transaction(Work work) {
        return database_->with_transaction(work);
    }

    UserRow add_user(const std::string& username) {
        UserRow user{random_uuid(), username, "", "", username + "@example.org"};
        in_transaction(
            [&](soci::session& session) { UserRepository(session).insert(user, "hash-" + username, 1); });
        return user;
    }
};

TEST_P(StorageContract, MigrationsRunTwiceWithoutChange) {
    add_user("anna");
    // add_user has already worked, so the schema is in place and this is a repeated run; finding
    // the user afterwards shows that the tables were not recreated.
    apply_migrations(*database_);
    auto found = in_transaction(
        [](soci::session& session) { return UserRepository(session).find_by_username("anna"); });
    EXPECT_TRUE(found.has_value());
}

TEST_P(StorageContract, UsersAreFoundByEveryKey) {
    UserRow anna = add_user("anna");
    in_transaction([&](soci::session& session) {
        UserRepository users(session);
        // A failed ASSERT leaves only this lambda, not the test body, and compiles only because
        // the lambda returns void.
        ASSERT_EQ(users.find(anna.id)->username, "anna");
        ASSERT_EQ(users.find_by_username("anna")->id, anna.id);
        std::optional<Credentials> credentials = users.credentials_by_email("anna@example.org");
        ASSERT_TRUE(credentials.has_value());
        EXPECT_EQ(credentials->user_id, anna.id);
        EXPECT_EQ(credentials->password_hash, "hash-anna");
        EXPECT_TRUE(users.username_taken("anna"));
        EXPECT_FALSE(users.username_taken("bob"));
        EXPECT_FALSE(users.find("unknown").has_value());
        EXPECT_FALSE(users.credentials_by_email("bob@example.org").has_value());
    });
}

TEST_P(StorageContract, ManyUsersComeOnceEachInAskedOrderWithoutUnknownIds) {
    UserRow anna = add_user("anna");
    UserRow bob = add_user("bob");
    auto users = in_transaction([&](soci::session& session) {
        // Bob was added second but is asked for first, which tells the asked order from insertion
        // order. The unknown id is skipped and the repeated one keeps its first place: four ids
        // give Bob, then Anna.
        return UserRepository(session).find_many({bob.id, "unknown", anna.id, bob.id});
    });
    ASSERT_EQ(users.size(), 2u);
    EXPECT_EQ(users[0].id, bob.id);
    EXPECT_EQ(users[1].id, anna.id);
}

TEST_P(StorageContract, ProfileChangeWritesOnlyGivenFields) {
    UserRow anna = add_user("anna");
    in_transaction([&](soci::session& session) {
        UserRepository(session).update_profile(anna.id, {std::nullopt, "Anna", "emoji:cat"}, 2);
    });
    in_transaction([&](soci::session& session) {
        // nullopt keeps the stored value, so the display name stays "Anna" from the first update,
        // while the given third field replaces "emoji:cat".
        UserRepository(session).update_profile(anna.id, {"anna2", std::nullopt, ""}, 3);
    });
    auto stored =
        in_transaction([&](soci::session& session) { return UserRepository(session).find(anna.id); });
    EXPECT_EQ(stored->username, "anna2");
    EXPECT_EQ(stored->display_name, "Anna");
    EXPECT_EQ(stored->avatar_url, "");
}

TEST_P(StorageContract, UsernamesAndEmailsAreUnique) {
    add_user("anna");
    // Shares only the username; with a fresh id and another email, nothing else can cause the
    // error. The next row does the same for the email.
    UserRow twin{random_uuid(), "anna", "", "", "other@example.org"};
    EXPECT_THROW(
        in_transaction([&](soci::session& session) { UserRepository(session).insert(twin, "h", 1); }),
        soci::soci_error);
    UserRow same_email{random_uuid(), "other", "", "", "anna@example.org"};
    EXPECT_THROW(
        in_transaction([&](soci::session& session) { UserRepository(session).insert(same_email, "h", 1); }),
        soci::soci_error);
}

TEST_P(StorageContract, FailedTransactionLeavesNothing) {
    EXPECT_THROW(in_transaction([&](soci::session& session) {
                     UserRow user{random_uuid(), "ghost", "", "", "ghost@example.org"};
                     UserRepository(session).insert(user, "h", 1);
                     // Thrown after the insert, so that there is a write to roll back. The lookup
                     // needs its own transaction, since inside this one the row would still be
                     // visible.
                     throw std::runtime_error("fails after the write");
                 }),
                 std::runtime_error);
    auto found = in_transaction(
        [](soci::session& session) { return UserRepository(session).find_by_username("ghost"); });
    EXPECT_FALSE(found.has_value());
}

TEST_P(StorageContract, SessionRotationSucceedsOnceAndRevocationSticks) {
    UserRow anna = add_user("anna");
    SessionRow row{random_uuid(), anna.id, "refresh-1", 100, false};
    in_transaction([&](soci::session& session) { SessionRepository(session).insert(row, 1); });
    in_transaction([&](soci::session& session) {
        SessionRepository sessions(session);
        // rotate replaces the refresh id only while the stored one equals the id passed in. The
        // first call moves refresh-1 to refresh-2, so the second, still offering refresh-1,
        // returns false and leaves refresh-2 and 200 in place.
        EXPECT_TRUE(sessions.rotate(row.id, "refresh-1", "refresh-2", 200));
        EXPECT_FALSE(sessions.rotate(row.id, "refresh-1", "refresh-3", 300));
        std::optional<SessionRow> stored = sessions.find(row.id);
        EXPECT_EQ(stored->refresh_id, "refresh-2");
        EXPECT_EQ(stored->refresh_expires_at, 200);
        EXPECT_FALSE(stored->revoked);

        sessions.revoke(row.id);
        EXPECT_TRUE(sessions.find(row.id)->revoked);
        // refresh-2 is the current id, so only the revocation can be the reason for this refusal.
        EXPECT_FALSE(sessions.rotate(row.id, "refresh-2", "refresh-4", 400));
    });
}

TEST_P(StorageContract, TextIsStoredVerbatim) {
    UserRow user = add_user("quote");
    // A single quote that would end an SQL literal, a comment marker, double quotes and multi-byte
    // UTF-8 characters must all come back unchanged.
    const std::string tricky = "Robert'); DROP TABLE users;-- \"ä\" 😀";
    in_transaction([&](soci::session& session) {
        UserRepository(session).update_profile(user.id, {std::nullopt, tricky, std::nullopt}, 2);
    });
    auto stored =
        in_transaction([&](soci::session& session) { return UserRepository(session).find(user.id); });
    EXPECT_EQ(stored->display_name, tricky);
}

TOLVANI_ON_EVERY_BACKEND(StorageContract);

}  // namespace
}  // namespace tolvani::testing
