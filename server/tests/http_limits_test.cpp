// The HTTP listener's edges: malformed requests get an answer before the connection closes, and
// connections are bounded per client address and in total.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/websocket.hpp>

#include "net/connection_limits.h"
#include "support/eventually.h"
#include "support/test_server.h"
#include "testing/socket_client.h"

namespace tolvani::testing {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using asio::ip::tcp;

// A plain TCP connection from a chosen loopback address, so that a test can act as several clients.
class RawConnection {
  public:
    RawConnection(std::uint16_t port, const std::string& from = "127.0.0.1") : socket_(io_) {
        socket_.open(tcp::v4());
        socket_.bind(tcp::endpoint(asio::ip::make_address(from), 0));
        // A deadline for every blocking read of the test.
        timeval deadline{static_cast<time_t>(SocketClient::kDeadline.count()), 0};
        setsockopt(socket_.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &deadline, sizeof deadline);
        socket_.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
    }

    void send(std::string_view bytes) { asio::write(socket_, asio::buffer(bytes)); }

    // Everything the server sends until it closes; empty when it sent nothing.
    std::string read_until_closed() {
        std::string received;
        boost::system::error_code error;
        asio::read(socket_, asio::dynamic_buffer(received), error);
        return received;
    }

    // One answer on a connection that stays open.
    http::response<http::string_body> read_answer() {
        http::response<http::string_body> answer;
        http::read(socket_, buffer_, answer);
        return answer;
    }

  private:
    asio::io_context io_;
    tcp::socket socket_;
    beast::flat_buffer buffer_;
};

int status_of(const std::string& answer) {
    return answer.starts_with("HTTP/1.1 ") ? std::stoi(answer.substr(9, 3)) : 0;
}

struct Malformed {
    const char* name;
    std::string request;
    int status;
};

class HttpEdges : public ServerTest {};

TEST_P(HttpEdges, MalformedRequestsAreAnsweredBeforeTheConnectionCloses) {
    std::string many_headers;
    for (int i = 0; i < 1000; ++i) {
        many_headers += "X-" + std::to_string(i) + ": v\r\n";
    }
    const Malformed cases[] = {
        {"header over 8 KiB",
         "GET /healthz HTTP/1.1\r\nHost: x\r\nX-Long: " + std::string(9000, 'a') + "\r\n\r\n", 431},
        {"1,000 headers", "GET /healthz HTTP/1.1\r\nHost: x\r\n" + many_headers + "\r\n", 431},
        {"150 short headers", "GET /healthz HTTP/1.1\r\n" + many_headers.substr(0, 150 * 7) + "\r\n", 431},
        {"bad Content-Length", "POST /v1/auth/email HTTP/1.1\r\nHost: x\r\nContent-Length: 1x\r\n\r\n1", 400},
        {"two Content-Lengths",
         "POST /v1/auth/email HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\nContent-Length: 2\r\n\r\n{}", 400},
        {"Content-Length and Transfer-Encoding",
         "POST /v1/auth/email HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\nTransfer-Encoding: "
         "chunked\r\n\r\n0\r\n\r\n",
         400},
        {"bare line feeds", "GET /healthz HTTP/1.1\nHost: x\n\n", 400},
        {"HTTP/0.9", "GET /healthz\r\n\r\n", 400},
        {"HTTP/2 preface", "PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n", 505},
        {"HTTP/3.0", "GET /healthz HTTP/3.0\r\nHost: x\r\n\r\n", 505},
        {"HTTP/1.2", "GET /healthz HTTP/1.2\r\nHost: x\r\n\r\n", 505},
        {"HTTP/1.9", "GET /healthz HTTP/1.9\r\nHost: x\r\n\r\n", 505},
        {"HTTP/1.10", "GET /healthz HTTP/1.10\r\nHost: x\r\n\r\n", 505},
        {"gzip transfer coding",
         "POST /v1/auth/email HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: gzip\r\n\r\nabc", 501},
    };
    for (const Malformed& bad : cases) {
        RawConnection connection(server_->port());
        connection.send(bad.request);
        std::string answer = connection.read_until_closed();
        EXPECT_EQ(status_of(answer), bad.status) << bad.name << ": " << answer;
        EXPECT_NE(answer.find("\"code\":"), std::string::npos) << bad.name;
    }
    EXPECT_EQ(server_->http().get("/healthz", "").status, 200u);
}

TEST_P(HttpEdges, ExpectContinueIsAnsweredBeforeTheBody) {
    RawConnection connection(server_->port());
    std::string body = R"({"email":"a@example.org","password":"geheim-123","create":true})";
    connection.send("POST /v1/auth/email HTTP/1.1\r\nHost: x\r\nAuthorization: " + basic("defaultkey") +
                    "\r\nContent-Type: application/json\r\nExpect: 100-continue\r\nContent-Length: " +
                    std::to_string(body.size()) + "\r\n\r\n");
    EXPECT_EQ(connection.read_answer().result(), http::status::continue_);
    connection.send(body);
    EXPECT_EQ(connection.read_answer().result(), http::status::ok);
}

TEST_P(HttpEdges, NoAnswerNamesTheHttpLibrary) {
    RawConnection connection(server_->port());
    connection.send("GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_EQ(connection.read_answer().count(http::field::server), 0u);

    TestUser anna = server_->sign_up();
    asio::io_context io;
    beast::websocket::stream<tcp::socket> socket(io);
    socket.next_layer().connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), server_->port()));
    socket.set_option(beast::websocket::stream_base::decorator([&](beast::websocket::request_type& request) {
        request.set(http::field::authorization, bearer(anna.token));
    }));
    beast::websocket::response_type upgrade;
    socket.handshake(upgrade, "127.0.0.1", "/v1/socket");
    EXPECT_EQ(upgrade[http::field::server].find("Beast"), std::string::npos) << upgrade;
}

class ConnectionLimitsTest : public ServerTest {
  protected:
    void adjust(Config& config) override {
        config.connections_per_address = 3;
        config.max_connections = 5;
        config.http_idle_timeout = std::chrono::seconds(1);
    }

    // Whether a request from `from` is served; a refused one must be a 503 with code 14.
    bool served_from(const std::string& from) {
        RawConnection connection(server_->port(), from);
        connection.send("GET /healthz HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
        std::string answer = connection.read_until_closed();
        if (status_of(answer) == 503) {
            EXPECT_NE(answer.find("\"code\":14"), std::string::npos) << answer;
            return false;
        }
        EXPECT_EQ(status_of(answer), 200) << answer;
        return true;
    }

    // Idle connections that the server has admitted.
    std::vector<std::unique_ptr<RawConnection>> hold(const std::string& from, int count) {
        std::vector<std::unique_ptr<RawConnection>> held;
        for (int i = 0; i < count; ++i) {
            held.push_back(std::make_unique<RawConnection>(server_->port(), from));
            held.back()->send("GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n");
            EXPECT_EQ(held.back()->read_answer().result(), http::status::ok);
        }
        return held;
    }
};

// One holder gets a whole IPv6 /64: its addresses share one address's places, as in the sign-in limits.
TEST(ConnectionLimitsByAddress, AnIpv6Slash64CountsAsOneAddress) {
    ConnectionLimits limits(100, 1);
    std::optional<ConnectionLimits::Ticket> held = limits.admit("2001:db8:1:2::1");
    ASSERT_TRUE(held);
    EXPECT_FALSE(limits.admit("2001:db8:1:2:ffff:ffff:ffff:9")) << "an address of the same /64";
    EXPECT_TRUE(limits.admit("2001:db8:1:3::1")) << "another /64";
    EXPECT_TRUE(limits.admit("::ffff:10.0.0.2")) << "IPv4 counts by the whole address";
}

TEST_P(ConnectionLimitsTest, OneAddressIsRefusedPastItsShareAndOthersStillGetIn) {
    auto held = hold("127.0.0.2", 3);
    EXPECT_FALSE(served_from("127.0.0.2"));
    // Held, not served and closed: a closed connection's place is given back a moment after the
    // peer sees the close, which would make the total here a race.
    auto more = hold("127.0.0.3", 2);
    // Past the total, every address is refused.
    EXPECT_FALSE(served_from("127.0.0.4"));
    held.clear();
    EXPECT_TRUE(eventually([&] { return served_from("127.0.0.2"); }));
}

TEST_P(ConnectionLimitsTest, AnIdleKeptAliveConnectionIsClosed) {
    auto held = hold("127.0.0.2", 1);
    // The server closes it after the idle time-out, without an answer.
    EXPECT_EQ(held.front()->read_until_closed(), "");
}

TOLVANI_ON_EVERY_BACKEND(HttpEdges);
TOLVANI_ON_EVERY_BACKEND(ConnectionLimitsTest);

}  // namespace
}  // namespace tolvani::testing
