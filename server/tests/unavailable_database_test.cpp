// A database out of reach answers 14 (HTTP 503) within seconds, and service resumes once it is back.
#include <gtest/gtest.h>
#include <soci/sqlite3/soci-sqlite3.h>

#include <optional>

#include "core/ids.h"
#include "store/database.h"
#include "store/migrations.h"
#include "support/eventually.h"
#include "support/match_client.h"
#include "support/social_setup.h"
#include "support/test_server.h"
#include "testing/socket_client.h"

namespace tolvani::testing {
namespace {

void expect_unavailable(const HttpAnswer& answer) {
    EXPECT_EQ(answer.code(), 14) << answer.body;
    EXPECT_EQ(answer.status, 503u);
}

// Another process holds SQLite's write lock (a second server on the same file, a tool): a write waits for
// the busy timeout, then gives 14 rather than a fault of the server's.
TEST(UnavailableDatabase, SqliteWriteLockHeldByAnotherProcess) {
    TempFolder folder;
    std::string path = (folder.path() / "locked.db").string();
    Database database("sqlite:" + path, 1);
    apply_migrations(database);
    auto write = [](soci::session& session) {
        session << "INSERT INTO realtime_nodes (id, heartbeat_at) VALUES ('" + random_token(8) + "', 0)";
    };
    {
        soci::session locker(soci::sqlite3, "db=" + path);
        locker << "BEGIN IMMEDIATE";
        locker << "INSERT INTO realtime_nodes (id, heartbeat_at) VALUES ('locker', 0)";
        try {
            database.with_transaction(write);
            ADD_FAILURE() << "wrote through the lock";
        } catch (const ApiError& error) {
            EXPECT_EQ(error.code(), StatusCode::kUnavailable);
        }
        locker << "ROLLBACK";
    }
    EXPECT_NO_THROW(database.with_transaction(write));
}

TEST(UnavailableDatabase, PostgresDown) {
    if (!TestDatabase::available(Backend::kPostgres)) {
        GTEST_SKIP() << "TOLVANI_TEST_POSTGRES is not set";
    }
    TestServer server(Backend::kPostgres);
    TestUser anna = server.sign_up();
    server.database().set_reachable(false);
    for (int request = 0; request < 2; ++request) {
        SCOPED_TRACE(request == 0 ? "the request that finds the connection broken"
                                  : "a reconnect that fails");
        expect_unavailable(server.http().get("/v1/account", anna.token));
    }
    server.database().set_reachable(true);
    EXPECT_EQ(server.http().get("/v1/account", anna.token).code(), 0);
}

// A move's statement is prepared per connection: the connections opened after an outage prepare it
// afresh, and a refused move can be sent again.
TEST(UnavailableDatabase, MovesResumeOnFreshConnectionsOncePostgresIsBack) {
    if (!TestDatabase::available(Backend::kPostgres)) {
        GTEST_SKIP() << "TOLVANI_TEST_POSTGRES is not set";
    }
    TestServer server(Backend::kPostgres);
    MatchClient anna(server, server.sign_up());
    RpcResult rolled = anna.roll(anna.create({}).data);
    ASSERT_TRUE(rolled.ok()) << rolled.message;

    server.database().set_reachable(false);
    EXPECT_EQ(anna.roll(rolled.data).code, 14);
    server.database().set_reachable(true);
    for (int move = 0; move < 2; ++move) {
        // A pooled connection the outage broke fails the request that finds it, storing nothing.
        RpcResult answer;
        eventually([&] {
            answer = anna.roll(rolled.data);
            return answer.code != 14;
        });
        ASSERT_TRUE(answer.ok()) << answer.message;
        rolled = answer;
    }
    EXPECT_EQ(anna.get(match_id_of(rolled.data)).data.at("moveCount").to_number<int>(), 3);
}

// After a restart of PostgreSQL every pooled connection is dead, each found out only by a statement
// that fails on it. Chat messages, written on the chat writer's connections, are stored all the same.
TEST(UnavailableDatabase, ChatMessagesAfterAPostgresRestartAreStored) {
    if (!TestDatabase::available(Backend::kPostgres)) {
        GTEST_SKIP() << "TOLVANI_TEST_POSTGRES is not set";
    }
    TestServer server(Backend::kPostgres);
    TestUser anna = server.sign_up();
    SocketClient socket(server.port(), anna.token);
    std::vector<std::string> channel_ids;
    for (int i = 0; i < 4; ++i) {
        TestUser friend_of_anna = server.sign_up();
        befriend(server.server(), anna.id, friend_of_anna.id);
        channel_ids.push_back(socket.join_chat(friend_of_anna.id));
        socket.write_chat(channel_ids.back(), "vorher");
    }
    server.database().drop_connections();
    for (const std::string& channel_id : channel_ids) {
        SCOPED_TRACE(channel_id);
        socket.write_chat(channel_id, "nachher");
    }
}

// A user who goes offline while the database is out of reach is not left shown online once it is back.
TEST(UnavailableDatabase, PresenceChangedWhilePostgresIsDownIsStoredOnceBack) {
    if (!TestDatabase::available(Backend::kPostgres)) {
        GTEST_SKIP() << "TOLVANI_TEST_POSTGRES is not set";
    }
    TestServer server(Backend::kPostgres,
                      [](Config& config) { config.presence_heartbeat = std::chrono::seconds(1); });
    TestUser anna = server.sign_up();
    // Empty while the pool still finds a connection broken by the outage; it reconnects on the next call.
    auto stored_online = [&]() -> std::optional<bool> {
        int rows = 0;
        auto count = [&](soci::session& session) {
            session << "SELECT COUNT(*) FROM presence WHERE user_id = :user", soci::use(anna.id),
                soci::into(rows);
        };
        try {
            server.server().database().with_session(count);
        } catch (const ApiError& error) {
            if (error.code() != StatusCode::kUnavailable) {
                throw;
            }
            return std::nullopt;
        }
        return rows > 0;
    };
    auto socket = std::make_unique<SocketClient>(server.port(), anna.token);
    ASSERT_TRUE(eventually([&] { return stored_online() == true; }));

    server.database().set_reachable(false);
    socket.reset();
    server.database().set_reachable(true);
    EXPECT_TRUE(eventually([&] { return stored_online() == false; }));
}

}  // namespace
}  // namespace tolvani::testing
