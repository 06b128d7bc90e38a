// Push delivery through the FCM HTTP v1 API, against a local stand-in of the service.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "push/push_token_repository.h"
#include "support/fcm_stand_in.h"
#include "support/match_client.h"
#include "support/social_setup.h"
#include "testing/socket_client.h"

namespace tolvani::testing {
namespace {

namespace bj = boost::json;

class Push : public TwoFriendsTest {
  protected:
    void adjust(Config& config) override {
        std::filesystem::path key_file = key_folder_.path() / "service-account.json";
        fcm_.write_key_file(key_file);
        config.push_credentials_file = key_file;
        config.push_api_url = fcm_.url();
    }

    void register_token(const MatchClient& user, const std::string& token) {
        RpcResult registered = user.call("register_push_token", {{"token", token}});
        ASSERT_TRUE(registered.ok()) << registered.message;
    }

    std::vector<std::string> tokens_of(const MatchClient& user) {
        auto work = [&](soci::session& session) { return PushTokenRepository(session).tokens_of(user.id()); };
        return server_->server().database().with_session(work);
    }

    TempFolder key_folder_;
    FcmStandIn fcm_;
};

TEST_P(Push, InvitationsAndTurnsReachTheRecipientsDevice) {
    register_token(*ben_, "ben-phone");
    bj::value view = anna_->create({ben_->id()}).data;
    anna_->score(anna_->roll(view).data, "chance");

    std::vector<bj::object> messages = fcm_.wait_for_messages(2);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].at("token"), "ben-phone");
    EXPECT_EQ(messages[0].at("data"), bj::object({{"code", "1"}, {"matchId", view.at("matchId")}}));
    EXPECT_FALSE(messages[0].at("notification").at("title").as_string().empty());
    EXPECT_FALSE(messages[0].at("notification").at("body").as_string().empty());
    EXPECT_EQ(messages[1].at("data").at("code"), "2");
    // The access token is kept between messages.
    EXPECT_EQ(fcm_.token_requests(), 1);
}

TEST_P(Push, ChatMessagesArePushedToo) {
    register_token(*ben_, "ben-phone");
    SocketClient anna_socket(server_->port(), anna_->user().token);
    anna_socket.write_chat(anna_socket.join_chat(ben_->id()), "Noch eine Runde?");

    std::vector<bj::object> messages = fcm_.wait_for_messages(1);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].at("token"), "ben-phone");
    EXPECT_EQ(messages[0].at("data").at("code"), "4");
}

TEST_P(Push, TokensFollowTheirLastUserAndUnregisteredOnesAreDropped) {
    register_token(*ben_, "old-phone");
    register_token(*ben_, "new-phone");
    register_token(*anna_, "shared-tablet");
    register_token(*ben_, "shared-tablet");
    fcm_.report_unregistered("old-phone");
    EXPECT_TRUE(tokens_of(*anna_).empty());

    anna_->create({ben_->id()});
    std::vector<bj::object> messages = fcm_.wait_for_messages(2);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].at("token"), "new-phone");
    EXPECT_EQ(messages[1].at("token"), "shared-tablet");
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (tokens_of(*ben_).size() == 3 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(tokens_of(*ben_), (std::vector<std::string>{"new-phone", "shared-tablet"}));

    ASSERT_TRUE(ben_->call("unregister_push_token").ok());
    EXPECT_TRUE(tokens_of(*ben_).empty());
    EXPECT_EQ(ben_->call("register_push_token", {{"token", ""}}).code, 3);
    EXPECT_EQ(ben_->call("register_push_token", {{"token", 5}}).code, 3);
}

TOLVANI_ON_EVERY_BACKEND(Push);

}  // namespace
}  // namespace tolvani::testing
