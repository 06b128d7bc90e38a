// What the match server uses: friendship checks, account data removal, stored notifications.
#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>

#include "support/test_server.h"
#include "testing/socket_client.h"

namespace tolvani::testing {
namespace {

namespace bj = boost::json;
namespace http = boost::beast::http;

// Drives a running test server from two sides: tests build state through HTTP requests and chat
// sockets or by calling SocialApi inside a database transaction, then check the outcome by either
// route. The deletion test depends on order: friendships, chats and a score exist before the
// delete, and the sockets are closed after it.
class SocialApiTest : public ServerTest {
  protected:
    // The return type follows the work's, so a test can get a bool or a list of chats out of its
    // transaction.
    template <class Work>
    auto in_transaction(Work work) {
        return server_->server().database().with_transaction(work);
    }

    // Through the API rather than support's befriend(): the requests leave stored notifications that
    // the deletion test expects to see removed.
    void befriend_through_api(const TestUser& one, const TestUser& other) {
        // One request alone stays pending; the second post, with the roles swapped, turns it into
        // a friendship.
        server_->http().post("/v1/friends", bj::object{{"ids", bj::array{other.id}}}, one.token);
        server_->http().post("/v1/friends", bj::object{{"ids", bj::array{one.id}}}, other.token);
    }

    SocialApi& social() { return server_->server().social(); }
};

TEST_P(SocialApiTest, MutualFriendsOnly) {
    TestUser anna = server_->sign_up("anna");
    TestUser bob = server_->sign_up("bob");
    TestUser cara = server_->sign_up("cara");
    befriend_through_api(anna, bob);
    // Cara never asks back, so this pair covers the one-sided case in both argument orders.
    server_->http().post("/v1/friends", bj::object{{"ids", bj::array{cara.id}}}, anna.token);
    auto friends = [&](const TestUser& a, const TestUser& b) {
        return in_transaction(
            [&](soci::session& session) { return social().are_friends(session, a.id, b.id); });
    };
    EXPECT_TRUE(friends(anna, bob));
    EXPECT_TRUE(friends(bob, anna));
    EXPECT_FALSE(friends(anna, cara)) << "a pending request is no friendship";
    EXPECT_FALSE(friends(cara, anna));
}

TEST_P(SocialApiTest, DeletingAUsersSocialDataLeavesOthersIntact) {
    TestUser anna = server_->sign_up("anna");
    TestUser bob = server_->sign_up("bob");
    TestUser cara = server_->sign_up("cara");
    befriend_through_api(anna, bob);
    // Bob sits in the middle of the chain, with one friend who goes and one who must stay; hence
    // the single friend and the single chat expected below.
    befriend_through_api(bob, cara);
    // Opened before the deletion, so that close_sockets has a live connection to close.
    SocketClient anna_socket(server_->port(), anna.token);
    SocketClient bob_socket(server_->port(), bob.token);
    anna_socket.write_chat(anna_socket.join_chat(bob.id), "Tschüss");
    bob_socket.write_chat(bob_socket.join_chat(cara.id), "Bleibt");
    in_transaction(
        [&](soci::session& session) { social().write_best_score(session, "dice_solo", anna.id, 120); });

    in_transaction([&](soci::session& session) { social().delete_social_data(session, anna.id); });
    // run() returns once the spawned coroutine has finished. detached discards its outcome, so the
    // close reason that Anna's client receives is the evidence that it worked.
    boost::asio::io_context io;
    boost::asio::co_spawn(io, social().close_sockets(anna.id), boost::asio::detached);
    io.run();

    std::optional<boost::beast::websocket::close_reason> closed = anna_socket.wait_closed();
    ASSERT_TRUE(closed);
    EXPECT_EQ(closed->code, number_of(CloseCode::kSignedOut));
    HttpAnswer bobs_friends = server_->http().get("/v1/friends", bob.token);
    ASSERT_EQ(bobs_friends.json.at("friends").as_array().size(), 1u);
    EXPECT_EQ(bobs_friends.json.at("friends").at(0).at("user").at("id"), cara.id.c_str());
    std::vector<ChatSummary> chats =
        in_transaction([&](soci::session& session) { return social().list_chats(session, bob.id); });
    ASSERT_EQ(chats.size(), 1u);
    EXPECT_EQ(chats[0].other_user_id, cara.id);
    HttpAnswer board = server_->http().get("/v1/leaderboards/dice_solo", bob.token);
    EXPECT_TRUE(board.json.at("records").as_array().empty());
    // Anna's token is still accepted here: the call removed her social data, not her session.
    EXPECT_TRUE(
        server_->http().get("/v1/notifications", anna.token).json.at("notifications").as_array().empty());
}

TEST_P(SocialApiTest, OwnersListAndDeleteTheirStoredNotifications) {
    TestUser anna = server_->sign_up("anna");
    TestUser bob = server_->sign_up("bob");
    // Written one transaction at a time in this order, so kGameOver is the newest and must be
    // listed first.
    for (NotificationCode code :
         {NotificationCode::kInvite, NotificationCode::kYourTurn, NotificationCode::kGameOver}) {
        in_transaction([&](soci::session& session) {
            social().notify(session, {anna.id, code, "Spiel", R"({"matchId":"m"})", bob.id, true});
        });
    }
    in_transaction([&](soci::session& session) {
        social().notify(session, {bob.id, NotificationCode::kYourTurn, "Du bist dran", "{}", "", true});
    });
    HttpAnswer listed = server_->http().get("/v1/notifications", anna.token);
    // A reference into listed, which has to outlive the id lookup for the delete below.
    const bj::array& notifications = listed.json.at("notifications").as_array();
    ASSERT_EQ(notifications.size(), 3u);
    EXPECT_EQ(notifications[0].at("code"), 3) << "newest first";
    EXPECT_EQ(notifications[0].at("sender_id"), bob.id.c_str());
    EXPECT_EQ(server_->http()
                  .get("/v1/notifications?limit=1", anna.token)
                  .json.at("notifications")
                  .as_array()
                  .size(),
              1u);

    std::string bobs_id =
        text(server_->http().get("/v1/notifications", bob.token).json.at("notifications").at(0).at("id"));
    // One id of Anna's and one of Bob's in the same request: the answer is still 200, but only
    // hers is removed, leaving 3 - 1 = 2 for her and 1 for Bob.
    std::string target = "/v1/notifications?ids=" + text(notifications[0].at("id")) + "&ids=" + bobs_id;
    ASSERT_EQ(server_->http().send(http::verb::delete_, target, "", bearer(anna.token)).status, 200u);
    EXPECT_EQ(server_->http().get("/v1/notifications", anna.token).json.at("notifications").as_array().size(),
              2u);
    EXPECT_EQ(server_->http().get("/v1/notifications", bob.token).json.at("notifications").as_array().size(),
              1u)
        << "nobody deletes another user's notification";
}

TOLVANI_ON_EVERY_BACKEND(SocialApiTest);

}  // namespace
}  // namespace tolvani::testing
