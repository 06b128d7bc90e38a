// Realtime sockets the server must close: a peer that stops reading, a user over the socket cap, and a
// session that is signed out.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <array>
#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/websocket.hpp>
#include <future>

#include "support/eventually.h"
#include "support/test_server.h"
#include "testing/socket_client.h"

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
    void adjust(Config& config) override { config.sockets_per_user = 2; }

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

TEST_P(SocketLifetime, AUserOverTheSocketCapIsRefusedWith4008) {
    std::vector<std::unique_ptr<SocketClient>> held;
    for (int i = 0; i < 2; ++i) {
        held.push_back(std::make_unique<SocketClient>(server_->port(), anna_.token));
        ASSERT_EQ(held.back()->request({{"type", "leave_chat"}, {"channel_id", "any"}}).at("type"), "result");
    }
    SocketClient third(server_->port(), anna_.token);
    std::optional<websocket::close_reason> reason = third.wait_closed();
    ASSERT_TRUE(reason);
    EXPECT_EQ(reason->code, number_of(CloseCode::kTooManySockets));
    EXPECT_FALSE(reason->reason.empty());

    // The cap is per user, and a closed socket frees its place.
    TestUser bob = server_->sign_up();
    SocketClient bobs(server_->port(), bob.token);
    EXPECT_EQ(bobs.request({{"type", "leave_chat"}, {"channel_id", "any"}}).at("type"), "result");
    held.pop_back();
    // Until the server has let go of the closed one, a new socket is still refused: not yet a failure.
    EXPECT_TRUE(eventually([&] {
        SocketClient again(server_->port(), anna_.token);
        again.send_text(R"({"type":"leave_chat","channel_id":"any","request_id":"again"})");
        std::optional<boost::json::object> answer =
            again.take([](const boost::json::object& envelope) { return envelope.contains("request_id"); });
        return answer && answer->at("type") == "result";
    }));
}

// Without a periodic check in the test's time, so that only closing at sign-out counts.
class SignOutRace : public ServerTest {};

TEST_P(SignOutRace, SigningOutClosesSocketsOpenedAtTheSameMoment) {
    constexpr int kSocketsEach = 6;
    for (int round = 0; round < 20; ++round) {
        TestUser user = server_->sign_up();
        std::vector<std::future<std::optional<websocket::close_reason>>> sockets;
        for (int i = 0; i < kSocketsEach; ++i) {
            sockets.push_back(std::async(std::launch::async, [&] {
                SocketClient socket(server_->port(), user.token);
                return socket.wait_closed();
            }));
        }
        ASSERT_EQ(server_->http().post("/v1/auth/logout", bj::object(), user.token).status, 200u);
        for (auto& socket : sockets) {
            std::optional<websocket::close_reason> reason = socket.get();
            ASSERT_TRUE(reason) << "round " << round << ": a socket stayed open";
            EXPECT_EQ(reason->code, number_of(CloseCode::kSignedOut));
        }
    }
}

class PeriodicSessionCheck : public SocketLifetime {
  protected:
    void adjust(Config& config) override { config.session_check_interval = std::chrono::seconds(1); }
};

TEST_P(PeriodicSessionCheck, ASocketWhoseSessionIsGoneIsClosedByTheNextCheck) {
    SocketClient socket(server_->port(), anna_.token);
    ASSERT_EQ(socket.request({{"type", "leave_chat"}, {"channel_id", "any"}}).at("type"), "result");
    // Revoked behind the server's back, as by another node whose message never arrived.
    auto revoke = [&](soci::session& session) {
        session << "UPDATE sessions SET revoked = 1 WHERE user_id = :id", soci::use(anna_.id);
    };
    server_->server().database().with_session(revoke);
    std::optional<websocket::close_reason> reason = socket.wait_closed();
    ASSERT_TRUE(reason);
    EXPECT_EQ(reason->code, number_of(CloseCode::kSignedOut));
}

class IdleSocket : public ServerTest {
  protected:
    void adjust(Config& config) override { config.socket_idle_timeout = std::chrono::seconds(2); }
};

// The close code of the first close frame the server sends, read as raw frames so that the test never
// answers the server's pings.
std::optional<std::uint16_t> raw_close_code(RawSocket& socket) {
    for (;;) {
        std::array<unsigned char, 2> header{};
        beast::error_code error;
        asio::read(socket.next_layer(), asio::buffer(header), error);
        if (error) {
            return std::nullopt;
        }
        // Server frames are unmasked; control frames carry at most 125 bytes.
        std::string payload(header[1] & 0x7f, '\0');
        asio::read(socket.next_layer(), asio::buffer(payload), error);
        if (error) {
            return std::nullopt;
        }
        if ((header[0] & 0x0f) == 0x8 && payload.size() >= 2) {
            return static_cast<std::uint16_t>(static_cast<unsigned char>(payload[0]) << 8 |
                                              static_cast<unsigned char>(payload[1]));
        }
    }
}

TEST_P(IdleSocket, ASilentPeerGetsACloseFrameNotABareDrop) {
    TestUser anna = server_->sign_up();
    asio::io_context io;
    std::unique_ptr<RawSocket> socket = open_raw_socket(io, server_->port(), anna.token);
    EXPECT_EQ(raw_close_code(*socket), static_cast<std::uint16_t>(websocket::close_code::going_away));
}

TEST_P(IdleSocket, APeerThatAnswersThePingsStaysOpenPastTheIdleTimeout) {
    TestUser anna = server_->sign_up();
    // Sends nothing of its own; its reader answers the server's pings.
    SocketClient socket(server_->port(), anna.token);
    EXPECT_FALSE(socket.wait_closed()) << "closed although it answered every ping";
    EXPECT_EQ(socket.request({{"type", "leave_chat"}, {"channel_id", "any"}}).at("type"), "result");
}

// The text of the next data frame the server sends (unmasked, under 64 KiB); none when the read fails.
std::optional<std::string> raw_text(asio::ip::tcp::socket& socket, beast::flat_buffer& buffer) {
    auto take = [&](std::size_t bytes) -> std::optional<std::string> {
        beast::error_code error;
        if (buffer.size() < bytes) {
            asio::read(socket, buffer.prepare(bytes - buffer.size()), error);
            buffer.commit(error ? 0 : bytes - buffer.size());
        }
        if (buffer.size() < bytes) {
            return std::nullopt;
        }
        std::string taken(static_cast<const char*>(buffer.data().data()), bytes);
        buffer.consume(bytes);
        return taken;
    };
    std::optional<std::string> header = take(2);
    if (!header) {
        return std::nullopt;
    }
    std::size_t length = static_cast<unsigned char>((*header)[1]) & 0x7f;
    if (length == 126) {
        std::optional<std::string> extended = take(2);
        if (!extended) {
            return std::nullopt;
        }
        length = static_cast<unsigned char>((*extended)[0]) << 8 | static_cast<unsigned char>((*extended)[1]);
    }
    return take(length);
}

TEST_P(SocketLifetime, AMessageSentRightBehindTheUpgradeRequestIsAnswered) {
    asio::io_context io;
    asio::ip::tcp::socket socket(io);
    socket.connect({asio::ip::make_address("127.0.0.1"), server_->port()});
    timeval deadline{static_cast<time_t>(SocketClient::kDeadline.count()), 0};
    setsockopt(socket.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &deadline, sizeof deadline);
    const std::string message = R"({"type":"leave_chat","channel_id":"any","request_id":"behind"})";
    // A client's frame is masked; a zero mask leaves the text as it is.
    std::string frame = {static_cast<char>(0x81), static_cast<char>(0x80 | message.size()), 0, 0, 0, 0};
    asio::write(socket, asio::buffer("GET /v1/socket HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n"
                                     "Connection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                                     "Sec-WebSocket-Version: 13\r\nAuthorization: " +
                                     bearer(anna_.token) + "\r\n\r\n" + frame + message));

    beast::flat_buffer buffer;
    beast::http::response_parser<beast::http::empty_body> upgraded;
    beast::http::read_header(socket, buffer, upgraded);
    ASSERT_EQ(upgraded.get().result(), beast::http::status::switching_protocols);
    std::optional<std::string> answer = raw_text(socket, buffer);
    ASSERT_TRUE(answer) << "the message behind the upgrade request was lost";
    bj::object reply = bj::parse(*answer).as_object();
    EXPECT_EQ(reply.at("request_id"), "behind");
    EXPECT_EQ(reply.at("type"), "result");
}

TOLVANI_ON_EVERY_BACKEND(SocketLifetime);
TOLVANI_ON_EVERY_BACKEND(IdleSocket);
TOLVANI_ON_EVERY_BACKEND(SignOutRace);
TOLVANI_ON_EVERY_BACKEND(PeriodicSessionCheck);

}  // namespace
}  // namespace tolvani::testing
