/*
 * Creates, disturbs and drops the database of a single test. For SQLite it only composes the URL
 * of a file in the given folder. For PostgreSQL it sends administrative statements over a separate
 * connection to the cluster's own database, so they still work while the test database refuses
 * connections. The methods that disturb the database need `name_`, which is set for PostgreSQL
 * only.
 */
#include "support/test_database.h"

#include <soci/postgresql/soci-postgresql.h>
#include <soci/soci.h>

#include <cstdlib>

#include "core/ids.h"
#include "store/postgres_url.h"

namespace tolvani::testing {
namespace {

// Null when the variable is unset; available() tells a test so before it builds a PostgreSQL
// database.
const char* cluster_url() {
    return std::getenv("TOLVANI_TEST_POSTGRES");
}

// The cluster URL with its database replaced by `name`.
std::string with_database(const std::string& url, const std::string& name) {
    return url.substr(0, url.rfind('/') + 1) + name;
}

void run_on_cluster(const std::string& statement) {
    // Each statement runs on its own, outside a transaction block, where PostgreSQL would refuse
    // CREATE DATABASE.
    soci::session admin(soci::postgresql, postgres_conninfo(cluster_url()));
    admin << statement;
}

}  // namespace

std::string backend_name(Backend backend) {
    return backend == Backend::kSqlite ? "sqlite" : "postgres";
}

// GoogleTest finds this by argument-dependent lookup and prints the name in its messages.
void PrintTo(Backend backend, std::ostream* out) {
    *out << backend_name(backend);
}

bool TestDatabase::available(Backend backend) {
    return backend == Backend::kSqlite || cluster_url() != nullptr;
}

TestDatabase::TestDatabase(Backend backend, const std::filesystem::path& folder) : backend_(backend) {
    if (backend_ == Backend::kSqlite) {
        url_ = "sqlite:" + (folder / "test.db").string();
        return;
    }
    // Database names cannot be bound; this one is made of our own random characters only.
    name_ = "tolvani_test_" + random_token(12);
    run_on_cluster("CREATE DATABASE " + name_);
    url_ = with_database(cluster_url(), name_);
}

void TestDatabase::set_reachable(bool reachable) {
    run_on_cluster("ALTER DATABASE " + name_ + " ALLOW_CONNECTIONS " + (reachable ? "true" : "false"));
    // Refusing connections leaves the open ones alone, so they are ended separately, and
    // afterwards, so that no client reconnects in between.
    if (!reachable) {
        run_on_cluster("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = '" + name_ +
                       "'");
    }
}

void TestDatabase::drop_connections() {
    // With a timeout, pg_terminate_backend waits until the connection has ended.
    run_on_cluster("SELECT pg_terminate_backend(pid, 10000) FROM pg_stat_activity WHERE datname = '" + name_ +
                   "'");
}

void TestDatabase::set_read_only(bool read_only) {
    run_on_cluster("ALTER DATABASE " + name_ +
                   " SET default_transaction_read_only = " + (read_only ? "on" : "off"));
    // A session takes the default when it starts; open ones would keep the old setting.
    run_on_cluster("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = '" + name_ + "'");
}

TestDatabase::~TestDatabase() {
    if (backend_ == Backend::kPostgres) {
        // An exception that left the destructor would end the whole test run.
        try {
            run_on_cluster("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
        } catch (const std::exception&) {
            // The cluster is thrown away after the run anyway.
        }
    }
}

}  // namespace tolvani::testing
