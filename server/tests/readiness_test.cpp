// GET /readyz: 200 only while the database answers with the current schema, takes writes and, on
// PostgreSQL, the bus listens; otherwise 503 with the reason, and 200 again once the fault is gone. The
// answer comes from a state refreshed a few times a second, however many ask.
#include "readiness.h"

#include <gtest/gtest.h>
#include <soci/postgresql/soci-postgresql.h>
#include <soci/sqlite3/soci-sqlite3.h>

#include <cstdlib>

#include "store/postgres_url.h"
#include "support/eventually.h"
#include "support/prometheus_text.h"
#include "support/test_server.h"

namespace tolvani::testing {
namespace {

// The reason /readyz gives, or "ready". Its bodies are byte for byte the documented ones, which
// monitors match as text.
std::string readiness(TestServer& server) {
    HttpAnswer answer = server.http().get("/readyz", "");
    if (answer.status == 200) {
        EXPECT_EQ(answer.body, R"({"status":"ready"})");
        return "ready";
    }
    EXPECT_EQ(answer.status, 503u) << answer.body;
    std::string reason = text(answer.json.at("reason"));
    EXPECT_EQ(answer.body, R"({"status":"not ready","reason":")" + reason + R"("})");
    return reason;
}

bool becomes(TestServer& server, const std::string& reason) {
    return eventually([&] { return readiness(server) == reason; }, std::chrono::seconds(20));
}

class Readiness : public ServerTest {
  protected:
    void adjust(Config& config) override { config.metrics_listen = {"127.0.0.1", 0}; }

    double database_work_done() const {
        HttpAnswer scraped = HttpClient(server_->server().metrics_port()).get("/metrics", "");
        return PrometheusText(scraped.body).sum("tolvani_database_wait_seconds_count");
    }
};

TEST_P(Readiness, APendingMigrationMakesTheNodeUnready) {
    EXPECT_EQ(readiness(*server_), "ready");
    auto roll_back = [](soci::session& session) {
        session
            << "DELETE FROM schema_migrations WHERE version = (SELECT MAX(version) FROM schema_migrations)";
    };
    server_->server().database().with_session(roll_back);
    EXPECT_TRUE(becomes(*server_, "schema migrations pending"));
}

TEST_P(Readiness, ManyCallersCostAFewDatabaseChecksASecond) {
    constexpr int kCalls = 300;
    EXPECT_EQ(readiness(*server_), "ready");
    double work_before = database_work_done();
    auto began = std::chrono::steady_clock::now();
    for (int i = 0; i < kCalls; ++i) {
        ASSERT_EQ(server_->http().get("/readyz", "").status, 200u);
    }
    auto took = std::chrono::steady_clock::now() - began;
    // A check is a read and, on SQLite, an empty write; one may be under way at either end.
    double refreshes = static_cast<double>(took / tolvani::Readiness::kRefreshInterval) + 2;
    EXPECT_LE(database_work_done() - work_before, 2 * refreshes)
        << kCalls << " calls in " << took.count() << " ns";
}

TOLVANI_ON_EVERY_BACKEND(Readiness);

// Another process holding SQLite's write lock makes every write fail with 14 after the busy timeout.
TEST(SqliteReadiness, AnotherProcessHoldingTheWriteLockMakesTheNodeUnready) {
    TestServer server(Backend::kSqlite);
    EXPECT_EQ(readiness(server), "ready");
    soci::session other(soci::sqlite3, "db=" + sqlite_file_of(server.config().database_url())->string());
    other << "BEGIN IMMEDIATE";
    EXPECT_TRUE(becomes(server, "database not writable"));
    other << "ROLLBACK";
    EXPECT_TRUE(becomes(server, "ready"));
}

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
    EXPECT_TRUE(becomes(*server_, "database unreachable"));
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
