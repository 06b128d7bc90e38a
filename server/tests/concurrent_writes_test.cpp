// Writes that run at the same moment: on SQLite they share commits, yet each stays all or nothing.
#include <gtest/gtest.h>

#include <future>
#include <stdexcept>

#include "store/database.h"
#include "support/test_server.h"

namespace tolvani::testing {
namespace {

// Starts eight threads that write through one shared Database at the same time, with every third
// write throwing between its two inserts. Each thread counts its own failures and hands the number
// back through a future. Once all have finished, a second Database counts the rows, which shows
// whether a failed write left anything behind or took a neighbour's rows with it.
class ConcurrentWrites : public BackendTest {};

TEST_P(ConcurrentWrites, AFailedWriteRollsBackAloneAndTheOthersLast) {
    TempFolder folder;
    TestDatabase test_database(GetParam(), folder.path());
    constexpr int kWriters = 8;
    constexpr int kWritesEach = 40;
    {
        Database database(test_database.url(), kWriters);
        auto create = [](soci::session& session) {
            session << "CREATE TABLE written (writer INTEGER NOT NULL, n INTEGER NOT NULL)";
        };
        database.with_transaction(create);

        std::vector<std::future<int>> writers;
        for (int writer = 0; writer < kWriters; ++writer) {
            // The writer number is captured by copy, because the loop changes it while the threads
            // run.
            writers.push_back(std::async(std::launch::async, [&database, writer] {
                int failed = 0;
                for (int n = 0; n < kWritesEach; ++n) {
                    auto write = [&](soci::session& session) {
                        session << "INSERT INTO written (writer, n) VALUES (:writer, :n)", soci::use(writer),
                            soci::use(n);
                        // Throwing after the first insert means a missing rollback would leave one
                        // row with n divisible by 3, which the last count looks for.
                        if (n % 3 == 0) {
                            throw std::runtime_error("refused after writing");
                        }
                        session << "INSERT INTO written (writer, n) VALUES (:writer, :n)", soci::use(writer),
                            soci::use(n);
                    };
                    try {
                        database.with_write(write);
                    } catch (const std::runtime_error&) {
                        // SOCI's errors derive from std::runtime_error too, so a database error in
                        // a write meant to succeed also lands here and lifts the count above the
                        // expected one.
                        ++failed;
                    }
                }
                return failed;
            }));
        }
        for (auto& writer : writers) {
            // The writes with n = 0, 3, ..., 39 fail, which is (40 + 2) / 3 = 14 of 40.
            EXPECT_EQ(writer.get(), (kWritesEach + 2) / 3);
        }
    }
    // A fresh connection sees what was committed: two rows for each write that did not fail.
    Database reopened(test_database.url(), 1);
    auto count = [](soci::session& session) {
        long long rows = 0;
        long long failed_rows = 0;
        session << "SELECT COUNT(*) FROM written", soci::into(rows);
        session << "SELECT COUNT(*) FROM written WHERE n % 3 = 0", soci::into(failed_rows);
        return std::pair(rows, failed_rows);
    };
    auto [rows, failed_rows] = reopened.with_session(count);
    // Two rows for each of the 26 good writes of 8 writers: 2 * 8 * 26 = 416.
    EXPECT_EQ(rows, 2LL * kWriters * (kWritesEach - (kWritesEach + 2) / 3));
    EXPECT_EQ(failed_rows, 0);
}

TOLVANI_ON_EVERY_BACKEND(ConcurrentWrites);

}  // namespace
}  // namespace tolvani::testing
