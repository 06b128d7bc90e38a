// Realtime sockets the server must close: a peer that stops reading, a user over the socket cap, and a
// session that is signed out.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/websocket.hpp>

#include "support/socket_client.h"
#include "support/test_server.h"

namespace tolvani::testing {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace bj = boost::json;

using RawSocket = websocket::stream<asio::ip::tcp::socket>;

// A socket driven by the test itself, so that it can stop reading.
std::unique_ptr<RawSocket> open_raw_socket(asio::io_context& io, std::uint16_t port,
                                           const std::string& token) {
    auto socket = std::make_unique<RawSocket>(io);
    socket->next_layer().connect(asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
    // A deadline for every blocking read of the test.
    timeval deadline{static_cast<time_t>(SocketClient::kDeadline.count()), 0};
    setsockopt(socket->next_layer().native_handle(), SOL_SOCKET, SO_RCVTIMEO, &deadline, sizeof deadline);
    socket->set_option(websocket::stream_base::decorator([token](websocket::request_type& request) {
        request.set(beast::http::field::authorization, bearer(token));
    }));
    socket->handshake("127.0.0.1", "/v1/socket");
    return socket;
}

// Reads until the server closes; the close reason, or none when the read failed otherwise.
std::optional<websocket::close_reason> read_until_closed(RawSocket& socket) {
    beast::flat_buffer buffer;
    for (;;) {
        beast::error_code error;
        socket.read(buffer, error);
        if (error == websocket::error::closed) {
            return socket.reason();
        }
        if (error) {
            return std::nullopt;
        }
        buffer.clear();
    }
}

class SocketLifetime : public ServerTest {
  protected:
    void SetUp() override {
        ServerTest::SetUp();
        if (server_) {
            anna_ = server_->sign_up("anna");
        }
    }

    TestUser anna_;
};

TEST_P(SocketLifetime, APeerThatStopsReadingIsClosedWith1008) {
    asio::io_context io;
    std::unique_ptr<RawSocket> socket = open_raw_socket(io, server_->port(), anna_.token);
    // Each request is answered with its long id, far more than the peer's buffers and the server's
    // queue hold while nobody reads.
    std::string long_id(12 * 1024, 'x');
    std::string request = bj::serialize(bj::object{{"request_id", long_id}, {"type", "dance"}});
    for (int i = 0; i < 3000; ++i) {
        beast::error_code error;
        socket->write(asio::buffer(request), error);
        if (error) {
            break;  // the server may close before the last ones are sent
        }
    }
    std::optional<websocket::close_reason> reason = read_until_closed(*socket);
    ASSERT_TRUE(reason) << "the server did not close the socket";
    EXPECT_EQ(reason->code, websocket::close_code::policy_error);
    EXPECT_FALSE(reason->reason.empty());
    // The server still serves.
    EXPECT_EQ(server_->http().get("/healthz", "").status, 200u);
}

INSTANTIATE_TEST_SUITE_P(Sqlite, SocketLifetime, ::testing::Values(Backend::kSqlite), backend_test_name);

}  // namespace
}  // namespace tolvani::testing
