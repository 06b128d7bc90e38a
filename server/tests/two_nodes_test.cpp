// Two nodes on one PostgreSQL form one service: deliveries cross nodes, presence is shared.
#include <gtest/gtest.h>

#include "core/clock.h"
#include "store/presence_repository.h"
#include "support/eventually.h"
#include "support/test_server.h"
#include "testing/socket_client.h"

namespace tolvani::testing {
namespace {

namespace bj = boost::json;

// Fixture with a TestServer as the first node and a plain Server as the second, whose config is
// copied from the first. Tests sign users up on the first node and reach the second through
// second_port_. When no PostgreSQL is configured, SetUp skips before either node is made.
class TwoNodes : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!TestDatabase::available(Backend::kPostgres)) {
            GTEST_SKIP() << "TOLVANI_TEST_POSTGRES is not set";
        }
        // The first node has to exist before the second, which takes its settings and the path of
        // its token secret from it; only the data folder is its own.
        first_ = std::make_unique<TestServer>(Backend::kPostgres);
        Config config = first_->config();
        config.data_dir = second_folder_.path();
        // Tokens signed by one node are good on every node.
        config.token_secret_file = first_->config().token_secret_path();
        second_ = std::make_unique<Server>(config);
        second_port_ = second_->start();
    }

    // The question goes to the first node, so a true answer for a user connected to the second one
    // depends on shared presence.
    bool online(const TestUser& user, const TestUser& viewer) {
        HttpAnswer answer = first_->http().get("/v1/users?ids=" + user.id, viewer.token);
        return answer.json.at("users").at(0).at("online") == true;
    }

    // Members are destroyed in reverse order: second_ goes before the folder it was given as
    // data_dir, and before first_.
    std::unique_ptr<TestServer> first_;
    TempFolder second_folder_;
    std::unique_ptr<Server> second_;
    std::uint16_t second_port_ = 0;
};

std::optional<bj::object> notification_with_code(SocketClient& socket, int code) {
    // The type is tested first because at() throws on a missing key, and other envelopes need not
    // have a "notification".
    return socket.take([code](const bj::object& envelope) {
        return text(envelope.at("type")) == "notification" && envelope.at("notification").at("code") == code;
    });
}

TEST_F(TwoNodes, SignInFailuresCountOnEveryNode) {
    TestUser anna = first_->sign_up("anna");
    bj::object wrong{{"email", anna.email}, {"password", "falsch-123"}};
    // Uses up the whole limit on the first node. With a limit of 5, all five wrong attempts still
    // answer 16, and the sixth, sent to the second node, is the first to be refused.
    for (unsigned i = 0; i < first_->config().sign_in_failures_per_email; ++i) {
        ASSERT_EQ(first_->http().post_with_key("/v1/auth/email", wrong).code(), 16);
    }
    // The password is correct here, so the refusal can only come from the counted failures.
    bj::object right{{"email", anna.email}, {"password", anna.password}};
    EXPECT_EQ(HttpClient(second_port_).post_with_key("/v1/auth/email", right).code(), 8)
        << "the guessing address is refused on the other node too";
}

TEST_F(TwoNodes, FriendsAndChatAcrossNodes) {
    TestUser anna = first_->sign_up("anna");
    TestUser bob = first_->sign_up("bob");
    SocketClient anna_socket(first_->port(), anna.token);
    SocketClient bob_socket(second_port_, bob.token);
    HttpClient second_http(second_port_);

    ASSERT_EQ(first_->http().post("/v1/friends", bj::object{{"ids", bj::array{bob.id}}}, anna.token).status,
              200u);
    // Waiting for the request before bob answers it keeps the two steps of the friendship in
    // order.
    ASSERT_TRUE(notification_with_code(bob_socket, -2)) << "the request reaches bob on the other node";
    ASSERT_EQ(second_http.post("/v1/friends", bj::object{{"ids", bj::array{anna.id}}}, bob.token).status,
              200u);
    ASSERT_TRUE(notification_with_code(anna_socket, -3));

    std::string channel_id = anna_socket.join_chat(bob.id);
    // Each side joins by naming the other user, and both must arrive at the same channel whichever
    // node they ask.
    EXPECT_EQ(bob_socket.join_chat(anna.id), channel_id);
    anna_socket.write_chat(channel_id, "Hallo vom ersten Knoten");
    // A message whose delivery is larger than a NOTIFY may carry travels by its number in the log.
    std::string quotes(1000, '"');
    // Escaping makes the text grow: 1000 quotes take 2000 characters in the JSON of "content", and
    // 4000 once that JSON is itself a string in the envelope.
    bob_socket.write_chat(channel_id, quotes);

    auto text_of = [](const bj::object& envelope) {
        return text(bj::parse(envelope.at("message").at("content").as_string()).at("text"));
    };
    auto chat_message = [](const bj::object& envelope) {
        return text(envelope.at("type")) == "chat_message";
    };
    // Both sockets, the writer's included, must get both messages in the order they were written.
    for (SocketClient* socket : {&anna_socket, &bob_socket}) {
        std::optional<bj::object> first = socket->take(chat_message);
        std::optional<bj::object> second = socket->take(chat_message);
        ASSERT_TRUE(first && second);
        EXPECT_EQ(text_of(*first), "Hallo vom ersten Knoten");
        EXPECT_EQ(text_of(*second), quotes);
    }
    EXPECT_TRUE(notification_with_code(bob_socket, 4));
    EXPECT_TRUE(notification_with_code(anna_socket, 4));

    // Presence is polled, since it need not be stored the moment a socket opens. The friends list
    // below then asks the second node about anna, who is connected to the first.
    EXPECT_TRUE(eventually([&] { return online(bob, anna) && online(anna, bob); }));
    HttpAnswer friends = second_http.get("/v1/friends", bob.token);
    EXPECT_EQ(friends.json.at("friends").at(0).at("user").at("online"), true);

    // Bob's socket is still open when his node is destroyed. The next check does not poll: he must
    // be offline as soon as reset() returns.
    second_.reset();
    EXPECT_FALSE(online(bob, anna)) << "a stopped node takes its users offline at once";
    EXPECT_TRUE(online(anna, bob));
}

TEST_F(TwoNodes, UsersOfANodeWithAStaleHeartbeatAreOffline) {
    TestUser anna = first_->sign_up("anna");
    auto presence_of_dead_node = [&](soci::session& session) {
        PresenceRepository presence(session);
        // The heartbeat is 60 seconds old and no running node renews it. Anna opens no socket, so
        // this entry is the only thing that could show her online.
        presence.add_node("dead-node", unix_seconds() - 60);
        presence.add("dead-node", anna.id);
    };
    first_->server().database().with_session(presence_of_dead_node);
    EXPECT_FALSE(online(anna, anna));
}

}  // namespace
}  // namespace tolvani::testing
