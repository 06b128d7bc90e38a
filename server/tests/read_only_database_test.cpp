// A node whose PostgreSQL refuses writes (a standby it reached, or a primary fenced read-only during a
// failover) answers 14 to every write instead of a fault of its own, says so on /readyz, and is back in
// service on fresh connections once the database takes writes again.
#include <gtest/gtest.h>

#include "support/eventually.h"
#include "support/match_client.h"
#include "support/test_server.h"

namespace tolvani::testing {
namespace {

std::string readiness(TestServer& server) {
    HttpAnswer answer = server.http().get("/readyz", "");
    return answer.status == 200 ? "ready" : text(answer.json.at("reason"));
}

TEST(ReadOnlyDatabase, WritesAnswer14AndTheNodeIsNotReadyUntilWritesAreTakenAgain) {
    if (!TestDatabase::available(Backend::kPostgres)) {
        GTEST_SKIP() << "TOLVANI_TEST_POSTGRES is not set";
    }
    TestServer server(Backend::kPostgres);
    MatchClient anna(server, server.sign_up());
    ASSERT_TRUE(anna.create({}).ok());

    server.database().set_read_only(true);
    // More writes than the pool has connections: each connection finds out on a write of its own.
    for (unsigned write = 0; write < 2 * server.server().database().connections(); ++write) {
        EXPECT_EQ(anna.create({}).code, 14);
    }
    EXPECT_EQ(readiness(server), "database read-only");

    server.database().set_read_only(false);
    EXPECT_TRUE(eventually([&] { return readiness(server) == "ready"; }));
    RpcResult created;
    EXPECT_TRUE(eventually([&] {
        created = anna.create({});
        return created.code != 14;
    }));
    EXPECT_TRUE(created.ok()) << created.message;
}

}  // namespace
}  // namespace tolvani::testing
