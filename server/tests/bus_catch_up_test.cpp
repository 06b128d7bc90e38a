// A node whose listening connection drops catches up with what was published meanwhile: every
// delivery reaches its sockets exactly once.
#include <gtest/gtest.h>
#include <soci/postgresql/soci-postgresql.h>

#include <atomic>
#include <map>
#include <thread>

#include "core/ids.h"
#include "store/postgres_url.h"
#include "support/eventually.h"
#include "support/test_server.h"
#include "testing/server_process.h"
#include "testing/socket_client.h"

namespace tolvani::testing {
namespace {

namespace bj = boost::json;

// With four kills the listener is ended after 80, 160, 240 and 320 written messages, so each
// reconnect falls into the middle of the traffic.
constexpr int kMessages = 400;
constexpr int kListenerKills = 4;

struct NodeUser {
    std::string id;
    std::string token;
};

// The random part keeps the addresses of several users apart. The user's id is not read from the
// answer but from the token's sub claim.
NodeUser sign_up(const HttpClient& http) {
    bj::object body{
        {"email", "bus-" + random_token(8) + "@example.org"}, {"password", "geheim-12345"}, {"create", true}};
    HttpAnswer answer = http.post_with_key("/v1/auth/email", body);
    EXPECT_EQ(answer.status, 200u) << answer.body;
    std::string token(answer.json.at("token").as_string());
    return {std::string(token_claims(token).at("sub").as_string()), token};
}

// One direction only. The test calls it both ways, each on the user's own node, and the second
// request turns the first into a friendship.
void befriend(const HttpClient& http, const NodeUser& from, const NodeUser& to) {
    ASSERT_EQ(http.post("/v1/friends", bj::object{{"ids", bj::array{to.id}}}, from.token).status, 200u);
}

// Starts two server processes on one PostgreSQL database. Each is recognised by the application
// name of its listening connection, which lets the test cut off node 2 and leave node 1 alone.
class BusCatchUp : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!TestDatabase::available(Backend::kPostgres)) {
            GTEST_SKIP() << "TOLVANI_TEST_POSTGRES is not set";
        }
        database_.emplace(Backend::kPostgres, first_folder_.path());
        first_.emplace(first_folder_.path(), options());
        // A node answers before its bus listener has connected.
        ASSERT_TRUE(eventually([&] { return listener_names().size() == 1; }));
        // Noted while only node 1 is running, so that the other name, once there are two, must be
        // node 2's.
        std::string first_listener = listener_names().at(0);
        std::vector<std::string> second_options = options();
        // Tokens signed by one node are good on every node.
        second_options.insert(second_options.end(),
                              {"--token-secret-file", (first_folder_.path() / "token_secret").string()});
        second_.emplace(second_folder_.path(), second_options);
        ASSERT_TRUE(eventually([&] { return listener_names().size() == 2; }));
        for (const std::string& name : listener_names()) {
            if (name != first_listener) {
                second_listener_ = name;
            }
        }
        ASSERT_FALSE(second_listener_.empty());
    }

    // Shared by both nodes. The limits are raised because one user writes 401 messages as fast as
    // they are acknowledged.
    std::vector<std::string> options() const {
        return {"--database",
                database_->url(),
                "--chat-messages-per-minute",
                "100000",
                "--writes-per-minute-per-user",
                "100000"};
    }

    // A connection of the test's own, independent of both nodes, so that looking at or ending
    // their connections does not pass through them.
    soci::session open_database() const {
        return soci::session(soci::postgresql, postgres_conninfo(database_->url()));
    }

    std::vector<std::string> listener_names() const {
        soci::session session = open_database();
        // The size is the most rows that are fetched, and SOCI shrinks the vector to the number
        // found. Eight leaves room beyond the two expected names. The condition on the current
        // database keeps out nodes that other tests run on the same PostgreSQL server.
        std::vector<std::string> names(8);
        session
            << "SELECT application_name FROM pg_stat_activity WHERE application_name LIKE 'tolvani-bus-%' "
               "AND datname = current_database()",
            soci::into(names);
        return names;
    }

    // The process id of node 2's listening connection; 0 while there is none.
    int second_listener_pid() const {
        soci::session session = open_database();
        int pid = 0;
        soci::indicator indicator;
        session << "SELECT pid FROM pg_stat_activity WHERE application_name = :name",
            soci::use(second_listener_), soci::into(pid, indicator);
        // While the node is reconnecting no row has the name, and 0 stands for that. Process ids
        // of real connections are never 0.
        return session.got_data() ? pid : 0;
    }

    // Ends node 2's listening connection from the database side and waits until it listens again.
    void kill_second_listener() {
        int pid = second_listener_pid();
        ASSERT_NE(pid, 0);
        open_database() << "SELECT pg_terminate_backend(:pid)", soci::use(pid);
        // Both conditions are needed: 0 means not yet reconnected, and the old id can still be
        // listed for a moment after the termination was requested.
        EXPECT_TRUE(eventually([&] {
            int now = second_listener_pid();
            return now != 0 && now != pid;
        }));
    }

    // Members are destroyed in reverse order, so both servers stop before the database and the
    // folders they use are removed.
    TempFolder first_folder_;
    TempFolder second_folder_;
    std::optional<TestDatabase> database_;
    std::optional<ServerProcess> first_;
    std::optional<ServerProcess> second_;
    std::string second_listener_;
};

// Anna writes on node 1 while Bob listens on node 2, so every message has to cross between the
// nodes. Counting by text and by notification id shows both losses and repeats.
TEST_F(BusCatchUp, EveryDeliveryReachesTheSocketOnceWhileTheListenerReconnects) {
    HttpClient first_http(first_->port());
    HttpClient second_http(second_->port());
    NodeUser anna = sign_up(first_http);
    NodeUser bob = sign_up(second_http);
    befriend(first_http, anna, bob);
    befriend(second_http, bob, anna);
    SocketClient anna_socket(first_->port(), anna.token);
    SocketClient bob_socket(second_->port(), bob.token);
    std::string channel_id = anna_socket.join_chat(bob.id);
    ASSERT_EQ(bob_socket.join_chat(anna.id), channel_id);

    std::atomic<int> written{0};
    // Writes in its own thread, so that the messages continue while the main thread ends the
    // listener and waits for its return.
    std::thread writer([&] {
        for (int i = 0; i < kMessages; ++i) {
            anna_socket.write_chat(channel_id, "Nachricht " + std::to_string(i));
            ++written;
        }
    });
    for (int kill = 1; kill <= kListenerKills; ++kill) {
        // Waits for the next fifth of the messages, so kills are spread by progress and not by
        // time.
        while (written < kill * kMessages / (kListenerKills + 1)) {
            std::this_thread::yield();
        }
        kill_second_listener();
    }
    writer.join();

    // The last message leaves after every reconnect: by its arrival, anything handed out twice has too.
    anna_socket.write_chat(channel_id, "Ende");
    std::map<std::string, int> messages;
    std::map<std::string, int> notifications;
    auto chat_text = [](const bj::object& envelope) {
        return text(bj::parse(envelope.at("message").at("content").as_string()).at("text"));
    };
    auto is_type = [](const char* type) {
        return [type](const bj::object& envelope) { return text(envelope.at("type")) == type; };
    };
    // The friend requests bring notifications too; code 4 selects those about chat messages.
    auto is_chat_notification = [](const bj::object& envelope) {
        return text(envelope.at("type")) == "notification" && envelope.at("notification").at("code") == 4;
    };
    // Takes messages off the socket until the closing one arrives. A repeated message raises its
    // count instead of being overlooked, and a lost one shows in the number of texts below.
    for (;;) {
        std::optional<bj::object> message = bob_socket.take(is_type("chat_message"));
        ASSERT_TRUE(message) << "received " << messages.size() << " of " << kMessages + 1 << " messages";
        ++messages[chat_text(*message)];
        if (chat_text(*message) == "Ende") {
            break;
        }
    }
    // Runs until 401 different ids have arrived. A repeat does not bring the loop nearer its end
    // but is counted against its id.
    while (notifications.size() < kMessages + 1) {
        std::optional<bj::object> notification = bob_socket.take(is_chat_notification);
        ASSERT_TRUE(notification) << "received " << notifications.size() << " notifications";
        ++notifications[text(notification->at("notification").at("id"))];
    }
    EXPECT_EQ(messages.size(), kMessages + 1u);
    for (const auto& [content, count] : messages) {
        EXPECT_EQ(count, 1) << content;
    }
    for (const auto& [id, count] : notifications) {
        EXPECT_EQ(count, 1) << id;
    }
    // The loops stop at the last expected delivery, so a repeat arriving after that would still be
    // waiting in the socket.
    EXPECT_FALSE(bob_socket.holds(is_type("chat_message"))) << "a message arrived twice";
    EXPECT_FALSE(bob_socket.holds(is_chat_notification)) << "a notification arrived twice";
}

}  // namespace
}  // namespace tolvani::testing
