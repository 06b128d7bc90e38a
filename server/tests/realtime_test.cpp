// The realtime socket: authentication at the upgrade, envelopes, limits, live notifications, sign-out.
#include <gtest/gtest.h>

#include "support/eventually.h"
#include "support/test_server.h"
#include "testing/socket_client.h"

namespace tolvani::testing {
namespace {

namespace bj = boost::json;
namespace websocket = boost::beast::websocket;

// Each test starts with a fresh server and anna signed up; it opens sockets with her token and
// drives changes through the HTTP API or directly on the server's database.
class Realtime : public ServerTest {
  protected:
    void SetUp() override {
        ServerTest::SetUp();
        // The base SetUp may leave server_ null, and returning from it does not end this function,
        // so signing up unchecked would dereference null.
        if (server_) {
            anna_ = server_->sign_up("anna");
        }
    }

    // Held by pointer so that a test can drop a connection midway by resetting it. Leaves the
    // client's third argument at its default, which lets the user appear online.
    std::unique_ptr<SocketClient> connect(const TestUser& user) {
        return std::make_unique<SocketClient>(server_->port(), user.token);
    }

    TestUser anna_;
};

TEST_P(Realtime, RefusedTokenClosesWithCode16) {
    // An empty token, one that was never issued, and a real one spoiled by an extra character. The
    // refusal is expected as a close frame with a code and a text, so the client is constructed
    // first and the reason read afterwards.
    for (const std::string& token : {std::string(), std::string("not-a-token"), anna_.token + "x"}) {
        SocketClient socket(server_->port(), token);
        std::optional<websocket::close_reason> reason = socket.wait_closed();
        ASSERT_TRUE(reason);
        EXPECT_EQ(reason->code, number_of(CloseCode::kSignedOut));
        EXPECT_FALSE(reason->reason.empty());
    }
}

struct BadEnvelope {
    const char* name;
    std::string text;
    // True when the envelope carries a request_id that is a string; the error must then contain
    // it, so that a client can match it to its request.
    bool answered_with_id;
};

TEST_P(Realtime, BadEnvelopesGetCode3AndTheSocketStaysOpen) {
    std::unique_ptr<SocketClient> socket = connect(anna_);
    // The id "b1" is readable, so its unknown type is answered with an id; the id 7 is a number,
    // so that error carries none. In the last case content is a string, as required, but the JSON
    // inside it is an array.
    const BadEnvelope cases[] = {
        {"not JSON", "{nope", false},
        {"not an object", "[1,2]", false},
        {"no request id", R"({"type":"leave_chat","channel_id":"c"})", false},
        {"request id of the wrong type", R"({"request_id":7,"type":"leave_chat","channel_id":"c"})", false},
        {"unknown type", R"({"request_id":"b1","type":"dance"})", true},
        {"missing field", R"({"request_id":"b2","type":"join_chat"})", true},
        {"wrong field type", R"({"request_id":"b3","type":"write_chat","channel_id":5,"content":"{}"})",
         true},
        {"group chat", R"({"request_id":"b4","type":"join_chat","target_user_id":"x","kind":"group"})", true},
        {"content not an object",
         R"({"request_id":"b5","type":"write_chat","channel_id":"c","content":"[\"text\"]"})", true},
    };
    for (const BadEnvelope& bad : cases) {
        socket->send_text(bad.text);
        // Waiting for the error before sending the next envelope ties each error to the case that
        // caused it.
        std::optional<bj::object> error = socket->take_push("error");
        ASSERT_TRUE(error) << bad.name;
        EXPECT_EQ(error->at("code"), 3) << bad.name;
        EXPECT_FALSE(text(error->at("message")).empty()) << bad.name;
        EXPECT_EQ(error->contains("request_id"), bad.answered_with_id) << bad.name;
    }
    // Leaving a channel that was never joined still yields a result, which makes this request a
    // harmless round trip. Here it shows that none of the bad envelopes closed the socket.
    bj::object answer = socket->request({{"type", "leave_chat"}, {"channel_id", "any"}});
    EXPECT_EQ(answer.at("type"), "result");
}

TEST_P(Realtime, OversizedMessageClosesWithReason) {
    std::unique_ptr<SocketClient> socket = connect(anna_);
    // Spaces after the closing brace are valid JSON whitespace, so only the size changes, not the
    // meaning. The size must be at least the length of the envelope, or the unsigned subtraction
    // wraps around.
    auto padded = [](std::size_t size) {
        std::string text = R"({"request_id":"big","type":"leave_chat","channel_id":"any"})";
        return text + std::string(size - text.size(), ' ');
    };
    // The limit is inclusive: 16384 bytes are answered, and the 16385 sent below close the socket.
    socket->send_text(padded(16 * 1024));
    std::optional<bj::object> answer = socket->take_push("result");
    ASSERT_TRUE(answer) << "16 KiB is as large as a message may be";

    socket->send_text(padded(16 * 1024 + 1));
    std::optional<websocket::close_reason> reason = socket->wait_closed();
    ASSERT_TRUE(reason);
    EXPECT_EQ(reason->code, websocket::close_code::too_big);
    // Compared with an explicit length, byte for byte. WebSocket leaves 123 bytes for a close
    // reason, and ö and ß take two each in UTF-8, so a longer wording has to be counted in bytes.
    EXPECT_EQ(std::string(reason->reason.data(), reason->reason.size()),
              "Nachricht zu groß: höchstens 16 KiB.");
}

TEST_P(Realtime, NotificationsReachEverySocketOfTheUser) {
    std::unique_ptr<SocketClient> phone = connect(anna_);
    std::unique_ptr<SocketClient> desktop = connect(anna_);
    // A different user's socket, which must stay without the notification.
    std::unique_ptr<SocketClient> other = connect(server_->sign_up());
    auto notify = [&](soci::session& session) {
        server_->server().social().notify(session, {anna_.id, NotificationCode::kYourTurn, "Du bist dran",
                                                    R"({"matchId":"m1"})", "", false});
    };
    server_->server().database().with_session(notify);
    for (SocketClient* socket : {phone.get(), desktop.get()}) {
        std::optional<bj::object> push = socket->take_push("notification");
        ASSERT_TRUE(push);
        const bj::object& notification = push->at("notification").as_object();
        // The literal pins the number that kYourTurn has on the wire, so renumbering the enum
        // fails here.
        EXPECT_EQ(notification.at("code"), 2);
        // The content travels as JSON text inside a string, not as a nested object.
        EXPECT_EQ(notification.at("content"), R"({"matchId":"m1"})");
        EXPECT_EQ(notification.at("persistent"), false);
    }
    // The round trip gives a misdirected push time to arrive; checked at once, its absence could
    // merely mean that nothing had been read yet.
    other->request({{"type", "leave_chat"}, {"channel_id", "any"}});
    EXPECT_FALSE(
        other->holds([](const bj::object& envelope) { return envelope.at("type") == "notification"; }));
}

TEST_P(Realtime, NotificationInARolledBackTransactionIsNeitherStoredNorDelivered) {
    std::unique_ptr<SocketClient> socket = connect(anna_);
    auto rolled_back = [&](soci::session& session) {
        server_->server().social().notify(
            session, {anna_.id, NotificationCode::kGameOver, "Spiel vorbei", "{}", "", true});
        // Thrown after notify, so the notification is already part of the transaction when the
        // exception undoes it.
        throw std::runtime_error("the move failed");
    };
    EXPECT_THROW(server_->server().database().with_transaction(rolled_back), std::runtime_error);
    auto committed = [&](soci::session& session) {
        server_->server().social().notify(
            session, {anna_.id, NotificationCode::kYourTurn, "Du bist dran", "{}", "", true});
    };
    // The committed notification serves as a marker: had the first one been delivered, it would be
    // taken before this one and show a different code. That avoids waiting for something not to
    // come.
    server_->server().database().with_transaction(committed);

    std::optional<bj::object> push = socket->take_push("notification");
    ASSERT_TRUE(push);
    EXPECT_EQ(push->at("notification").at("code"), 2) << "the rolled-back notification came first";
    HttpAnswer stored = server_->http().get("/v1/notifications", anna_.token);
    // Both notifications were sent as persistent, so a surviving first one would make this two.
    ASSERT_EQ(stored.json.at("notifications").as_array().size(), 1u);
    EXPECT_EQ(stored.json.at("notifications").at(0).at("code"), 2);
}

TEST_P(Realtime, SignOutClosesTheSessionsSocketsOnly) {
    std::unique_ptr<SocketClient> socket = connect(anna_);
    // Same user, second session: only the token is replaced, so the two sockets differ in nothing
    // but the session they belong to.
    TestUser anna_elsewhere = anna_;
    HttpAnswer second_sign_in = server_->http().post_with_key(
        "/v1/auth/email", bj::object{{"email", anna_.email}, {"password", anna_.password}});
    anna_elsewhere.token = text(second_sign_in.json.at("token"));
    std::unique_ptr<SocketClient> elsewhere = connect(anna_elsewhere);
    // Makes sure the second socket is in service before the logout; otherwise its survival would
    // prove little.
    ASSERT_EQ(elsewhere->request({{"type", "leave_chat"}, {"channel_id", "any"}}).at("type"), "result");

    ASSERT_EQ(server_->http().post("/v1/auth/logout", bj::object(), anna_.token).status, 200u);
    std::optional<websocket::close_reason> reason = socket->wait_closed();
    ASSERT_TRUE(reason);
    EXPECT_EQ(reason->code, number_of(CloseCode::kSignedOut));
    // Asked only after the first socket has closed, when the sign-out has demonstrably taken
    // effect.
    EXPECT_EQ(elsewhere->request({{"type", "leave_chat"}, {"channel_id", "any"}}).at("type"), "result");
}

TEST_P(Realtime, OnlineWhileASocketShowsTheStatus) {
    TestUser bob = server_->sign_up("bob");
    auto anna_online = [&] {
        HttpAnswer answer = server_->http().get("/v1/users?ids=" + anna_.id, bob.token);
        return answer.json.at("users").at(0).at("online") == true;
    };
    // The false keeps this socket from showing the status. It stays open to the end of the test,
    // so anna going offline below proves that it does not count.
    SocketClient hidden(server_->port(), anna_.token, false);
    ASSERT_EQ(hidden.request({{"type", "leave_chat"}, {"channel_id", "any"}}).at("type"), "result");
    std::unique_ptr<SocketClient> shown = connect(anna_);
    EXPECT_TRUE(eventually(anna_online));
    // Destroying the client ends the only socket that shows the status.
    shown.reset();
    EXPECT_TRUE(eventually([&] { return !anna_online(); }))
        << "a socket without the status shown does not count";
}

// A separate fixture keeps the short timeout away from the other realtime tests, which stay with
// Realtime.
class RealtimeKeepalive : public Realtime {
  protected:
    // Short enough for the drop to happen while the test is polling for it.
    void adjust(Config& config) override { config.socket_idle_timeout = std::chrono::seconds(1); }
};

TEST_P(RealtimeKeepalive, APeerThatAnswersNoPingIsDroppedAndGoesOffline) {
    TestUser bob = server_->sign_up("bob");
    auto anna_online = [&] {
        HttpAnswer answer = server_->http().get("/v1/users?ids=" + anna_.id, bob.token);
        return answer.json.at("users").at(0).at("online") == true;
    };
    // A peer that never reads never answers the server's pings.
    boost::asio::io_context io;
    // Beast answers pings only while a read is in progress, and this stream never starts one. It
    // lives until the test ends, so the connection cannot go away from the client's side first.
    websocket::stream<boost::beast::tcp_stream> silent(io);
    silent.next_layer().connect({boost::asio::ip::make_address("127.0.0.1"), server_->port()});
    // Has to be set before the handshake, whose request carries the token.
    silent.set_option(websocket::stream_base::decorator([this](websocket::request_type& request) {
        request.set(boost::beast::http::field::authorization, "Bearer " + anna_.token);
    }));
    silent.handshake("127.0.0.1", "/v1/socket?status=true");
    EXPECT_TRUE(eventually(anna_online));
    EXPECT_TRUE(eventually([&] { return !anna_online(); }));
}

TOLVANI_ON_EVERY_BACKEND(Realtime);
// A derived fixture is a suite of its own and does not inherit the instantiation of Realtime.
TOLVANI_ON_EVERY_BACKEND(RealtimeKeepalive);

}  // namespace
}  // namespace tolvani::testing
