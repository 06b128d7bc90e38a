// A node taken out of service with SIGTERM: it answers what is in flight, closes its sockets with 1001
// and exits 0 within the drain timeout, at once when nothing is left open. A node stopped in-process
// ends its connections before it destroys what they use.
#include <gtest/gtest.h>
#include <signal.h>
#include <soci/sqlite3/soci-sqlite3.h>
#include <sys/socket.h>

#include <array>
#include <atomic>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket/rfc6455.hpp>
#include <boost/beast/websocket/stream.hpp>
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

// A realtime peer that answers the server's close frame but leaves its end of the connection open, as
// some clients do until the server closes first.
class LazyPeer {
  public:
    LazyPeer(std::uint16_t port, const std::string& token) : stream_(io_) {
        stream_.next_layer().connect({boost::asio::ip::make_address("127.0.0.1"), port});
        stream_.set_option(boost::beast::websocket::stream_base::decorator(
            [token](boost::beast::websocket::request_type& request) {
                request.set(http::field::authorization, bearer(token));
            }));
        stream_.handshake("127.0.0.1", "/v1/socket");
    }

    // Reads the server's close frame past the WebSocket layer, which would close on its own, and
    // answers it with a close frame of its own (masked, as from a client).
    void answer_close() {
        std::array<unsigned char, 256> frame{};
        boost::system::error_code error;
        std::size_t read = stream_.next_layer().read_some(boost::asio::buffer(frame), error);
        ASSERT_FALSE(error) << error.message();
        ASSERT_GE(read, 1u);
        ASSERT_EQ(frame[0], 0x88) << "not a close frame";
        const std::array<unsigned char, 8> reply{0x88, 0x82, 0, 0, 0, 0, 0x03, 0xe9};
        boost::asio::write(stream_.next_layer(), boost::asio::buffer(reply));
    }

  private:
    boost::asio::io_context io_;
    boost::beast::websocket::stream<boost::asio::ip::tcp::socket> stream_;
};

TEST_F(Shutdown, AnUpgradeAfterTheDrainBeganIsRefused) {
    std::string token = sign_up(http_);
    boost::asio::io_context io;
    boost::beast::websocket::stream<boost::beast::tcp_stream> socket(io);
    socket.next_layer().connect({boost::asio::ip::make_address("127.0.0.1"), server_.port()});
    socket.next_layer().expires_after(std::chrono::seconds(10));
    http::request<http::empty_body> health(http::verb::get, "/healthz", 11);
    health.set(http::field::host, "127.0.0.1");
    http::write(socket.next_layer(), health);
    boost::beast::flat_buffer buffer;
    http::response<http::string_body> healthy;
    http::read(socket.next_layer(), buffer, healthy);
    ASSERT_TRUE(healthy.keep_alive());

    server_.signal(SIGTERM);
    ASSERT_TRUE(eventually([&] { return !http_.try_send(http::verb::get, "/healthz", "", ""); }))
        << "the drain did not begin";
    socket.set_option(
        boost::beast::websocket::stream_base::decorator([&](boost::beast::websocket::request_type& request) {
            request.set(http::field::authorization, bearer(token));
        }));
    boost::beast::websocket::response_type answer;
    boost::system::error_code error;
    socket.handshake(answer, "127.0.0.1", "/v1/socket", error);
    EXPECT_EQ(answer.result_int(), 503u) << "the upgrade went through: " << error.message();
    EXPECT_NE(answer.body().find("\"code\":14"), std::string::npos) << answer.body();
}

// What stays open when SIGTERM comes; none should hold the node for its whole drain timeout.
struct LeftOpen {
    const char* name;
    bool socket;
    bool idle_connection;
    bool lazy_peer;
};

class DrainEnds : public ::testing::TestWithParam<LeftOpen> {};

TEST_P(DrainEnds, TheNodeExitsOnceNothingIsLeftOpen) {
    constexpr auto kLongDrain = std::chrono::seconds(20);
    // Well below the drain timeout and the HTTP idle timeout (15 s), above the second an idle
    // connection is given.
    constexpr auto kQuickExit = std::chrono::seconds(5);
    TempFolder folder;
    ServerProcess server(folder.path(), {"--drain-timeout", std::to_string(kLongDrain.count())});
    std::string token = sign_up(HttpClient(server.port()));
    std::optional<SocketClient> socket;
    if (GetParam().socket) {
        socket.emplace(server.port(), token);
        ASSERT_EQ(socket->request({{"type", "leave_chat"}, {"channel_id", "any"}}).at("type"), "result");
    }
    HttpClient idle(server.port(), HttpClient::Connection::kKeptAlive);
    if (GetParam().idle_connection) {
        ASSERT_EQ(idle.get("/healthz", "").status, 200u);
    }
    std::optional<LazyPeer> lazy;
    if (GetParam().lazy_peer) {
        lazy.emplace(server.port(), token);
    }

    server.signal(SIGTERM);
    if (lazy) {
        lazy->answer_close();
    }
    if (socket) {
        std::optional<boost::beast::websocket::close_reason> reason = socket->wait_closed();
        ASSERT_TRUE(reason);
        EXPECT_EQ(reason->code, boost::beast::websocket::close_code::going_away);
    }
    EXPECT_EQ(server.wait_exit(kQuickExit), 0) << "the node waited for its drain timeout";
}

INSTANTIATE_TEST_SUITE_P(LeftOpen, DrainEnds,
                         ::testing::Values(LeftOpen{"Socket", true, false, false},
                                           LeftOpen{"IdleConnection", false, true, false},
                                           LeftOpen{"SocketAndIdleConnection", true, true, false},
                                           LeftOpen{"PeerThatAnswersTheCloseOnly", false, false, true}),
                         [](const ::testing::TestParamInfo<LeftOpen>& info) { return info.param.name; });

// Stopping a node in-process ends its connections before stop() returns, so that none of their
// coroutines is left to be destroyed after the parts it uses. Also run under the sanitizers.
TEST(ServerStop, EndsEveryConnectionBeforeItReturns) {
    TestServer server(Backend::kSqlite);
    TestUser user = server.sign_up();
    boost::asio::io_context io;
    boost::asio::ip::tcp::socket kept(io);
    kept.connect({boost::asio::ip::make_address("127.0.0.1"), server.port()});
    http::request<http::empty_body> health(http::verb::get, "/healthz", 11);
    health.set(http::field::host, "127.0.0.1");
    http::write(kept, health);
    boost::beast::flat_buffer buffer;
    http::response<http::string_body> healthy;
    http::read(kept, buffer, healthy);
    ASSERT_TRUE(healthy.keep_alive());
    SocketClient socket(server.port(), user.token);
    ASSERT_EQ(socket.request({{"type", "leave_chat"}, {"channel_id", "any"}}).at("type"), "result");

    server.server().stop();
    EXPECT_TRUE(socket.wait_closed()) << "the socket was left open";
    timeval deadline{static_cast<time_t>(SocketClient::kDeadline.count()), 0};
    setsockopt(kept.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &deadline, sizeof deadline);
    // Read past Asio, which would wait without the deadline.
    char byte = 0;
    EXPECT_EQ(recv(kept.native_handle(), &byte, 1, 0), 0) << "the kept-alive connection was left open";
    server.stop();
}

}  // namespace
}  // namespace tolvani::testing
