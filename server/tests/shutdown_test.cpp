// A node taken out of service with SIGTERM: it answers what is in flight, closes its sockets with 1001
// and exits 0 within the drain timeout.
#include <gtest/gtest.h>
#include <signal.h>
#include <soci/sqlite3/soci-sqlite3.h>

#include <atomic>
#include <boost/beast/websocket/rfc6455.hpp>
#include <memory>
#include <thread>
#include <vector>

#include "core/ids.h"
#include "support/eventually.h"
#include "support/test_server.h"
#include "testing/server_process.h"
#include "testing/socket_client.h"

namespace tolvani::testing {
namespace {

namespace bj = boost::json;
namespace http = boost::beast::http;

constexpr auto kDrainTimeout = std::chrono::seconds(5);
// Exiting takes a moment past the drain: the database and threads shut down.
constexpr auto kExitMargin = std::chrono::seconds(2);

std::string sign_up(const HttpClient& http) {
    bj::object body{{"email", "drain-" + random_token(8) + "@example.org"},
                    {"password", "geheim-12345"},
                    {"create", true}};
    HttpAnswer answer = http.post_with_key("/v1/auth/email", body);
    EXPECT_EQ(answer.status, 200u) << answer.body;
    return std::string(answer.json.at("token").as_string());
}

// What one client of the load saw: answers by status, and whether a request failed after it was sent.
struct LoadResult {
    int answered = 0;
    int failed_status = 0;
    bool lost_request = false;
};

// Requests on a kept-alive connection until the server refuses new connections.
void run_load(std::uint16_t port, const std::string& token, std::atomic<bool>& started, LoadResult& result) {
    HttpClient http(port, HttpClient::Connection::kKeptAlive);
    for (;;) {
        try {
            HttpAnswer answer = http.get("/v1/account", token);
            ++result.answered;
            result.failed_status += answer.status == 200 ? 0 : 1;
            started = true;
        } catch (const boost::system::system_error& error) {
            // Refused at connect: the listener is closed. Anything else cut a request that was sent.
            result.lost_request = error.code() != boost::asio::error::connection_refused;
            return;
        }
    }
}

class Shutdown : public ::testing::Test {
  protected:
    TempFolder folder_;
    ServerProcess server_{folder_.path(), {"--drain-timeout", std::to_string(kDrainTimeout.count())}};
    HttpClient http_{server_.port()};

    int online_users() {
        soci::session stored(soci::sqlite3, "db=" + (folder_.path() / "tolvani.db").string());
        int online = -1;
        stored << "SELECT COUNT(*) FROM presence", soci::into(online);
        return online;
    }
};

TEST_F(Shutdown, SigtermDuringLoadAnswersEveryRequestAndClosesSocketsWith1001) {
    std::vector<std::string> tokens = {sign_up(http_), sign_up(http_)};
    std::vector<std::unique_ptr<SocketClient>> sockets;
    for (const std::string& token : tokens) {
        for (int device = 0; device < 2; ++device) {
            sockets.push_back(std::make_unique<SocketClient>(server_.port(), token));
        }
    }
    constexpr int kClients = 4;
    std::vector<LoadResult> results(kClients);
    std::vector<std::atomic<bool>> started(kClients);
    std::vector<std::thread> load;
    for (int i = 0; i < kClients; ++i) {
        load.emplace_back(run_load, server_.port(), tokens[i % 2], std::ref(started[i]),
                          std::ref(results[i]));
    }
    ASSERT_TRUE(eventually(
        [&] { return std::all_of(started.begin(), started.end(), [](auto& s) { return s.load(); }); }));

    ASSERT_TRUE(eventually([&] { return online_users() == 2; }));

    server_.signal(SIGTERM);
    for (std::thread& thread : load) {
        thread.join();
    }
    for (const LoadResult& result : results) {
        EXPECT_FALSE(result.lost_request);
        EXPECT_EQ(result.failed_status, 0);
        EXPECT_GT(result.answered, 0);
    }
    for (const std::unique_ptr<SocketClient>& socket : sockets) {
        std::optional<boost::beast::websocket::close_reason> reason = socket->wait_closed();
        ASSERT_TRUE(reason);
        EXPECT_EQ(reason->code, boost::beast::websocket::close_code::going_away);
    }
    EXPECT_EQ(server_.wait_exit(kDrainTimeout + kExitMargin), 0);
    EXPECT_EQ(online_users(), 0) << "the node's users are still online";
}

TEST_F(Shutdown, ReadinessFailsWhileDraining) {
    HttpClient kept(server_.port(), HttpClient::Connection::kKeptAlive);
    EXPECT_EQ(kept.get("/readyz", "").status, 200u);
    server_.signal(SIGTERM);
    // The kept-alive connection holds the drain open until its next request, which learns of it.
    HttpAnswer answer;
    ASSERT_TRUE(eventually([&] {
        answer = kept.get("/readyz", "");
        return answer.status != 200;
    }));
    EXPECT_EQ(answer.status, 503u);
    EXPECT_EQ(text(answer.json.at("reason")), "draining");
    EXPECT_FALSE(http_.try_send(http::verb::get, "/healthz", "", "")) << "a new connection was accepted";
}

}  // namespace
}  // namespace tolvani::testing
