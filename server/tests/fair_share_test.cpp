// Each user's fair share: requests in flight and per-minute allowances of writes and costly reads.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "support/eventually.h"
#include "support/test_server.h"

namespace tolvani::testing {
namespace {

namespace bj = boost::json;

// A remote call that stays in flight on a database thread until the test lets it go.
class Gate {
  public:
    // Counts the caller before it waits, so waiting() can tell when it has arrived. The wait
    // releases the mutex, which lets the others in, and its condition lets a caller pass at once
    // if the gate is already open.
    void pass_when_open() {
        std::unique_lock lock(mutex_);
        ++waiting_;
        changed_.notify_all();
        changed_.wait(lock, [&] { return open_; });
    }
    // Counts everyone who has arrived so far; it does not go down when the gate opens.
    int waiting() {
        std::lock_guard lock(mutex_);
        return waiting_;
    }
    // The gate stays open for good, and callers who come later do not stop.
    void open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int waiting_ = 0;
    bool open_ = false;
};

class FairShare : public ServerTest {
  protected:
    // The limits are small so that a handful of requests reaches them, and the two allowances
    // differ so that they cannot be mistaken for each other.
    void adjust(Config& config) override {
        config.requests_in_flight_per_user = 2;
        config.writes_per_minute_per_user = 3;
        config.costly_reads_per_minute_per_user = 2;
        config.database_threads = 4;  // two held by the gate, the rest for everybody else
    }

    void prepare(RpcCalls& calls, Database& database) override {
        calls.add(
            "wait_at_gate",
            [this, &database](const Caller&, bj::object) -> boost::asio::awaitable<bj::value> {
                // The wait blocks a database thread while the coroutine is suspended, so the
                // request stays in flight without holding up the code that serves other users.
                co_await database.run([this](soci::session&) { gate_.pass_when_open(); });
                co_return nullptr;
            },
            Cost::kRead);
    }

    Gate gate_;
};

TEST_P(FairShare, RequestsBeyondTheUsersInFlightCapAreRefusedWhileOthersAreServed) {
    TestUser flooder = server_->sign_up();
    TestUser other = server_->sign_up();
    std::vector<std::thread> held;
    // Sized before the threads start and not resized afterwards, because each thread writes its
    // answer through a reference to an element.
    std::vector<HttpAnswer> held_answers(2);
    for (HttpAnswer& answer : held_answers) {
        held.emplace_back(
            [&] { answer = server_->http().post("/v1/rpc/wait_at_gate", bj::object(), flooder.token); });
    }
    // Both held requests must have reached the gate first, or the third could slip in under the
    // cap of two.
    EXPECT_TRUE(eventually([&] { return gate_.waiting() == 2; }));  // no early return: the gate must open

    // Even a plain read is refused, since the cap counts requests of every kind.
    HttpAnswer refused = server_->http().get("/v1/account", flooder.token);
    EXPECT_EQ(refused.code(), 8);
    EXPECT_EQ(refused.status, 429u);
    EXPECT_EQ(server_->http().get("/v1/account", other.token).code(), 0)
        << "another user's share is untouched";

    // The gate opens before the joins, which would otherwise wait forever for the held requests.
    gate_.open();
    for (std::thread& thread : held) {
        thread.join();
    }
    for (const HttpAnswer& answer : held_answers) {
        EXPECT_EQ(answer.code(), 0);
    }
    EXPECT_EQ(server_->http().get("/v1/account", flooder.token).code(), 0) << "the slots were given back";
}

TEST_P(FairShare, WritesAndCostlyReadsDrawOnAllowancesOfTheirOwn) {
    TestUser flooder = server_->sign_up();
    TestUser other = server_->sign_up();
    // Three changes to the account use up the whole write allowance of 3, so the next write is
    // refused whatever its route.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(
            server_->http().put("/v1/account", bj::object{{"display_name", "Flut"}}, flooder.token).code(),
            0);
    }
    HttpAnswer refused =
        server_->http().post("/v1/friends", bj::object{{"ids", bj::array{other.id}}}, flooder.token);
    EXPECT_EQ(refused.code(), 8) << "every write shares one allowance";
    EXPECT_EQ(server_->http()
                  .post("/v1/rpc/create_match",
                        bj::object{{"payload", R"({"gameId":"dice","opponents":[]})"}}, flooder.token)
                  .code(),
              8);
    // The user lookup and the friends list share the allowance of 2, so the third costly read is
    // refused. That the first two succeed shows that the spent write allowance does not count
    // against them.
    EXPECT_EQ(server_->http().get("/v1/users?ids=" + other.id, flooder.token).code(), 0);
    EXPECT_EQ(server_->http().get("/v1/friends", flooder.token).code(), 0);
    EXPECT_EQ(server_->http().get("/v1/users?ids=" + other.id, flooder.token).code(), 8);
    EXPECT_EQ(server_->http().get("/v1/account", flooder.token).code(), 0)
        << "plain reads only count in flight";
    EXPECT_EQ(server_->http().put("/v1/account", bj::object{{"display_name", "Ruhig"}}, other.token).code(),
              0);
}

TEST_P(FairShare, RefreshesDrawOnTheWriteAllowance) {
    TestUser flooder = server_->sign_up();
    TestUser other = server_->sign_up();
    // No access token is passed, so the refresh token alone tells whose allowance is used.
    auto refresh = [&](const std::string& refresh_token) {
        return server_->http().post_with_key("/v1/auth/refresh",
                                             bj::object{{"refresh_token", refresh_token}});
    };
    std::string refresh_token = flooder.refresh_token;
    for (int i = 0; i < 3; ++i) {
        HttpAnswer rotated = refresh(refresh_token);
        ASSERT_EQ(rotated.code(), 0) << rotated.message();
        // Each refresh hands out a new token, and the next one is made with it. The refusal after
        // the loop thus meets a fresh token and comes from the allowance.
        refresh_token = std::string(rotated.json.at("refresh_token").as_string());
    }
    HttpAnswer refused = refresh(refresh_token);
    EXPECT_EQ(refused.code(), 8);
    EXPECT_EQ(refused.status, 429u);
    EXPECT_EQ(server_->http().put("/v1/account", bj::object{{"display_name", "Flut"}}, flooder.token).code(),
              8)
        << "refreshes and other writes share one allowance";
    EXPECT_EQ(refresh(other.refresh_token).code(), 0) << "another user's share is untouched";
}

TOLVANI_ON_EVERY_BACKEND(FairShare);

}  // namespace
}  // namespace tolvani::testing
