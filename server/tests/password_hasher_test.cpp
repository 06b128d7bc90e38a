// The hashing queue: checks of existing accounts' passwords go ahead of new accounts' hashes.
#include "auth/password_hasher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <string>
#include <vector>

namespace tolvani::testing {
namespace {

namespace asio = boost::asio;

TEST(PasswordHasher, ChecksOvertakeQueuedHashesOfNewAccounts) {
    // With a single thread the jobs run one after another, so the order in which they finish shows
    // the order of the queue.
    PasswordHasher hasher(1);
    asio::io_context io;
    std::string stored;
    asio::co_spawn(
        io, [&]() -> asio::awaitable<void> { stored = co_await hasher.hash("richtig-123"); }, asio::detached);
    io.run();
    // run() leaves the context stopped once it is out of work; without restart() the second run()
    // would return at once.
    io.restart();

    std::vector<std::string> finished;
    for (std::string name : {"new 1", "new 2", "new 3"}) {
        asio::co_spawn(
            io,
            [&, name]() -> asio::awaitable<void> {
                co_await hasher.hash("neu-12345");
                finished.push_back(name);
            },
            asio::detached);
    }
    // Queued last, so a plain first-in, first-out queue would finish it fourth, at index 3.
    asio::co_spawn(
        io,
        [&]() -> asio::awaitable<void> {
            EXPECT_TRUE(co_await hasher.verify(stored, "richtig-123"));
            finished.push_back("check");
        },
        asio::detached);
    io.run();

    ASSERT_EQ(finished.size(), 4u);
    // The index of the check: 0, or 1 if "new 1" was already being hashed.
    auto check = std::find(finished.begin(), finished.end(), "check") - finished.begin();
    EXPECT_LE(check, 1) << "at most the hash that already had the thread finishes first";
}

}  // namespace
}  // namespace tolvani::testing
