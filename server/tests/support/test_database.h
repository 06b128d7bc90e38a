#pragma once

#include <filesystem>
#include <ostream>
#include <string>

namespace tolvani::testing {

// Which database a parameterised test runs on.
enum class Backend { kSqlite, kPostgres };
std::string backend_name(Backend backend);
void PrintTo(Backend backend, std::ostream* out);

// A fresh, empty database for one test: a SQLite file in a temporary folder, or a new database in the
// throw-away PostgreSQL cluster named by TOLVANI_TEST_POSTGRES, dropped again at the end.
class TestDatabase {
  public:
    TestDatabase(Backend backend, const std::filesystem::path& folder);
    ~TestDatabase();
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    const std::string& url() const { return url_; }
    // PostgreSQL: drops every connection to the database and refuses new ones until reachable again,
    // as when the database server is down.
    void set_reachable(bool reachable);
    // PostgreSQL: ends every connection to the database, as a restart of the database server does, and
    // returns once they are gone; new connections are welcome at once.
    void drop_connections();
    // PostgreSQL: makes new connections read-only, or writable again, as when the node reached a
    // standby; the connections open now are dropped.
    void set_read_only(bool read_only);

    // Whether tests of `backend` can run here; PostgreSQL needs TOLVANI_TEST_POSTGRES.
    static bool available(Backend backend);

  private:
    Backend backend_;
    std::string name_;
    std::string url_;
};

}  // namespace tolvani::testing
