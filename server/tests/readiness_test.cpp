// GET /readyz: 200 only while the database answers with the current schema and, on PostgreSQL, the
// bus listens; otherwise 503 with the reason, and 200 again once the fault is gone.
#include <gtest/gtest.h>
#include <soci/postgresql/soci-postgresql.h>

#include <cstdlib>

#include "store/postgres_url.h"
#include "support/eventually.h"
#include "support/test_server.h"

namespace tolvani::testing {
namespace {

// The reason /readyz gives, or "ready".
std::string readiness(TestServer& server) {
    HttpAnswer answer = server.http().get("/readyz", "");
    if (answer.status == 200) {
        return "ready";
    }
    EXPECT_EQ(answer.status, 503u) << answer.body;
    return text(answer.json.at("reason"));
}

class Readiness : public ServerTest {};

TEST_P(Readiness, APendingMigrationMakesTheNodeUnready) {
    EXPECT_EQ(readiness(*server_), "ready");
    auto roll_back = [](soci::session& session) {
        session
            << "DELETE FROM schema_migrations WHERE version = (SELECT MAX(version) FROM schema_migrations)";
    };
    server_->server().database().with_session(roll_back);
    EXPECT_EQ(readiness(*server_), "schema migrations pending");
}

TOLVANI_ON_EVERY_BACKEND(Readiness);

class PostgresReadiness : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!TestDatabase::available(Backend::kPostgres)) {
            GTEST_SKIP() << "TOLVANI_TEST_POSTGRES is not set";
        }
        server_ = std::make_unique<TestServer>(Backend::kPostgres);
    }

    // On the cluster's own database: the test's cannot forbid connections to itself.
    static void run_on_cluster(const std::string& statement) {
        soci::session cluster(soci::postgresql, postgres_conninfo(std::getenv("TOLVANI_TEST_POSTGRES")));
        cluster << statement;
    }

    std::unique_ptr<TestServer> server_;
};

TEST_F(PostgresReadiness, TheDatabaseDown) {
    EXPECT_EQ(readiness(*server_), "ready");
    server_->database().set_reachable(false);
    EXPECT_EQ(readiness(*server_), "database unreachable");
    server_->database().set_reachable(true);
    EXPECT_TRUE(eventually([&] { return readiness(*server_) == "ready"; }));
}

TEST_F(PostgresReadiness, TheBusListenerDown) {
    EXPECT_EQ(readiness(*server_), "ready");
    std::string name;
    auto database_name = [&](soci::session& session) {
        session << "SELECT current_database()", soci::into(name);
    };
    server_->server().database().with_session(database_name);
    // The pool's connections stay; the listener's goes and cannot come back.
    run_on_cluster("ALTER DATABASE " + name + " ALLOW_CONNECTIONS false");
    run_on_cluster(
        "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE application_name LIKE 'tolvani-bus-%' "
        "AND datname = '" +
        name + "'");
    EXPECT_TRUE(eventually([&] { return readiness(*server_) == "bus not listening"; }));
    run_on_cluster("ALTER DATABASE " + name + " ALLOW_CONNECTIONS true");
    EXPECT_TRUE(eventually([&] { return readiness(*server_) == "ready"; }));
}

}  // namespace
}  // namespace tolvani::testing
