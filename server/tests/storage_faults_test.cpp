// SQLite's file faults: when the disk refuses writes, each write fails on its own with 14, the server
// stays up and starts, and writes (moves too) succeed again once the disk takes them; its log does not grow
// for ever.
#include <gtest/gtest.h>
#include <soci/sqlite3/soci-sqlite3.h>
#include <sys/resource.h>

#include <csignal>
#include <cstring>
#include <future>

#include "store/database.h"
#include "support/eventually.h"
#include "support/match_client.h"
#include "support/test_server.h"

namespace tolvani::testing {
namespace {

namespace bj = boost::json;

constexpr const char* kStorageUnavailable =
    "Der Server kann gerade nichts speichern. Bitte versuche es später noch einmal.";

// While it lives, the kernel refuses every write of this process past the first byte of a file, as a
// full disk does. Needs no privileges, unlike a small file system.
class FullDisk {
  public:
    FullDisk() {
        std::signal(SIGXFSZ, SIG_IGN);  // the write fails with EFBIG instead of ending the process
        getrlimit(RLIMIT_FSIZE, &before_);
        rlimit full = before_;
        full.rlim_cur = 1;
        setrlimit(RLIMIT_FSIZE, &full);
    }
    ~FullDisk() { setrlimit(RLIMIT_FSIZE, &before_); }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

  private:
    rlimit before_{};
};

class StorageFaults : public ServerTest {
  protected:
    std::string database_file() const { return server_->config().database.substr(std::strlen("sqlite:")); }

    HttpAnswer rename(const TestUser& user, const std::string& display_name) {
        return server_->http().put("/v1/account", bj::object{{"display_name", display_name}}, user.token);
    }

    static void expect_unavailable(const HttpAnswer& answer) {
        EXPECT_EQ(answer.status, 503u) << answer.body;
        EXPECT_EQ(answer.code(), 14);
        EXPECT_EQ(answer.message(), kStorageUnavailable);
    }
};

TEST_P(StorageFaults, WritesOfAFailedGroupCommitEachFailWith14) {
    constexpr int kWriters = 16;
    constexpr int kWritesEach = 8;
    std::vector<TestUser> users;
    for (int i = 0; i < 4; ++i) {
        users.push_back(server_->sign_up());
    }
    std::vector<HttpAnswer> answers;
    {
        FullDisk full;
        std::vector<std::future<std::vector<HttpAnswer>>> writers;
        for (int writer = 0; writer < kWriters; ++writer) {
            writers.push_back(std::async(std::launch::async, [&, writer] {
                std::vector<HttpAnswer> mine;
                for (int n = 0; n < kWritesEach; ++n) {
                    mine.push_back(rename(users[writer % users.size()], "Name " + std::to_string(n)));
                }
                return mine;
            }));
        }
        for (auto& writer : writers) {
            for (HttpAnswer& answer : writer.get()) {
                answers.push_back(std::move(answer));
            }
        }
        EXPECT_EQ(server_->http().get("/v1/account", users[0].token).status, 200u);
    }
    for (const HttpAnswer& answer : answers) {
        expect_unavailable(answer);
    }
    HttpAnswer after = rename(users[0], "Wieder da");
    EXPECT_EQ(after.status, 200u) << after.body;
    EXPECT_EQ(text(server_->http().get("/v1/account", users[0].token).json.at("user").at("display_name")),
              "Wieder da");
}

// The writer keeps its statements prepared from move to move; a group that fails as a whole must leave
// them fit for the next move.
TEST_P(StorageFaults, AMoveOfAFailedGroupCommitFailsWith14AndTheNextIsStored) {
    MatchClient me(*server_, server_->sign_up());
    RpcResult created = me.create({});
    ASSERT_TRUE(created.ok()) << created.message;
    RpcResult rolled = me.roll(created.data);
    ASSERT_TRUE(rolled.ok()) << rolled.message;
    {
        FullDisk full;
        RpcResult refused = me.roll(rolled.data);
        EXPECT_EQ(refused.code, 14) << refused.message;
        EXPECT_EQ(refused.message, kStorageUnavailable);
    }
    RpcResult again = me.roll(rolled.data);
    ASSERT_TRUE(again.ok()) << again.message;
    RpcResult stored = me.get(match_id_of(created.data));
    ASSERT_TRUE(stored.ok()) << stored.message;
    EXPECT_EQ(stored.data.at("moveCount"), 2);
}

TEST_P(StorageFaults, TheServerStartsOnAFullDisk) {
    TestUser anna = server_->sign_up();
    // An open connection keeps the log and its index in place, as they are when a running server's disk
    // fills up.
    soci::session holder(soci::sqlite3, "db=\"" + database_file() + "\"");
    int users = 0;
    holder << "SELECT COUNT(*) FROM users", soci::into(users);
    server_->stop();
    {
        FullDisk full;
        server_->restart();
        EXPECT_EQ(server_->http().get("/v1/account", anna.token).status, 200u);
        expect_unavailable(rename(anna, "Voll"));
    }
    HttpAnswer after = rename(anna, "Wieder da");
    EXPECT_EQ(after.status, 200u) << after.body;
}

TEST_P(StorageFaults, TheWriteAheadLogIsEmptiedWhenWritesPause) {
    TestUser anna = server_->sign_up();
    for (int n = 0; n < 50; ++n) {
        ASSERT_EQ(rename(anna, "Name " + std::to_string(n)).status, 200u);
    }
    std::filesystem::path log = database_file() + "-wal";
    EXPECT_TRUE(eventually([&] { return std::filesystem::file_size(log) == 0; }))
        << std::filesystem::file_size(log) << " bytes left in the log";
}

// SQLite itself says only "unable to open database file".
TEST(SqliteOpen, AFailureNamesThePathAndTheCause) {
    TempFolder folder;
    const std::filesystem::path path = folder.path() / "tolvani.db";
    std::filesystem::create_directory(path);  // a restore that copied into the wrong place
    try {
        Database database("sqlite:" + path.string(), 1);
        ADD_FAILURE() << "opened a folder as the database";
    } catch (const std::runtime_error& error) {
        const std::string message = error.what();
        EXPECT_NE(message.find(path.string()), std::string::npos) << message;
        EXPECT_NE(message.find(std::strerror(EISDIR)), std::string::npos) << message;
    }
}

INSTANTIATE_TEST_SUITE_P(Sqlite, StorageFaults, ::testing::Values(Backend::kSqlite), backend_test_name);

}  // namespace
}  // namespace tolvani::testing
