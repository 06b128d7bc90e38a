// Push delivery through the FCM HTTP v1 API, against a local stand-in of the service.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "push/push_service.h"
#include "push/push_token_repository.h"
#include "support/eventually.h"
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
        config.drain_timeout = kDrainTimeout;
    }

    static constexpr std::chrono::seconds kDrainTimeout{3};

    void register_token(const MatchClient& user, const std::string& token) {
        RpcResult registered = user.call("register_push_token", {{"token", token}});
        ASSERT_TRUE(registered.ok()) << registered.message;
    }

    std::vector<std::string> tokens_of(const MatchClient& user) {
        auto work = [&](soci::session& session) { return PushTokenRepository(session).tokens_of(user.id()); };
        return server_->server().database().with_session(work);
    }

    // `count` chat messages from `from` to `to`, each of which is pushed to `to`'s devices.
    void write_chats(const MatchClient& from, const MatchClient& to, int count) {
        SocketClient socket(server_->port(), from.user().token);
        std::string channel_id = socket.join_chat(to.id());
        for (int i = 0; i < count; ++i) {
            socket.write_chat(channel_id, "Nachricht " + std::to_string(i));
        }
    }

    // Drains the node and destroys it, as SIGTERM does, on a thread of its own; gives whether that
    // ended within `limit`. Releases the stand-in's held answers when it did not, so that the test ends.
    bool stops_within(std::chrono::milliseconds limit) {
        auto stopped = std::async(std::launch::async, [this] {
            server_->server().drain();
            server_->stop();
        });
        bool in_time = stopped.wait_for(limit) == std::future_status::ready;
        if (!in_time) {
            fcm_.release_held();
        }
        stopped.get();
        return in_time;
    }

    TempFolder key_folder_;
    FcmStandIn fcm_;
};

TEST_P(Push, InvitationsTurnsAndNudgesReachTheRecipientsDevice) {
    register_token(*ben_, "ben-phone");
    bj::value view = anna_->create({ben_->id()}).data;
    anna_->play_turn(view);
    server_->server().clock().advance(std::chrono::hours(12));
    ASSERT_TRUE(anna_->call("nudge_player", {{"matchId", view.at("matchId")}}).ok());

    std::vector<bj::object> messages = fcm_.wait_for_messages(3);
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0].at("token"), "ben-phone");
    EXPECT_EQ(messages[0].at("data"), bj::object({{"code", "1"}, {"matchId", view.at("matchId")}}));
    EXPECT_FALSE(messages[0].at("notification").at("title").as_string().empty());
    EXPECT_FALSE(messages[0].at("notification").at("body").as_string().empty());
    EXPECT_EQ(messages[1].at("data").at("code"), "2");
    EXPECT_EQ(messages[2].at("data"), bj::object({{"code", "6"}, {"matchId", view.at("matchId")}}));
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

TEST_P(Push, ADeviceTokenBeyondTheLimitReplacesTheOldest) {
    std::vector<std::string> expected;
    for (int i = 0; i < PushService::kTokensPerUser + 2; ++i) {
        std::string token = "phone-" + std::to_string(10 + i);
        register_token(*ben_, token);
        if (i >= 2) {
            expected.push_back(token);
        }
    }
    EXPECT_EQ(tokens_of(*ben_), expected);

    // Registering a kept token again makes it the newest.
    register_token(*ben_, "phone-12");
    register_token(*ben_, "phone-99");
    expected.erase(expected.begin() + 1);  // phone-13, the oldest now
    expected.push_back("phone-99");
    EXPECT_EQ(tokens_of(*ben_), expected);

    // Pushes go to the kept tokens only.
    anna_->create({ben_->id()});
    std::vector<bj::object> messages = fcm_.wait_for_messages(expected.size());
    ASSERT_EQ(messages.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(text(messages[i].at("token")), expected[i]);
    }
}

TEST_P(Push, TokensThatFcmRefusesAsMalformedAreDropped) {
    register_token(*ben_, "junk");
    register_token(*ben_, "phone");
    register_token(*ben_, "tablet");
    fcm_.report_malformed("junk");
    // A 400 for another field of the message says nothing about the token.
    fcm_.refuse_message_to("tablet");

    anna_->create({ben_->id()});
    ASSERT_EQ(fcm_.wait_for_messages(1).size(), 1u);
    std::vector<std::string> kept{"phone", "tablet"};
    EXPECT_TRUE(eventually([&] { return tokens_of(*ben_) == kept; })) << "left: " << tokens_of(*ben_).size();
    EXPECT_EQ(fcm_.requests_for("junk"), 1);
}

// One account with many tokens that the push service answers slowly, and a friend's whole chat
// allowance of messages to it: another user's push still goes out at once.
TEST_P(Push, OneUsersFloodLeavesAnotherUsersPushPrompt) {
    fcm_.hold_answers("flood-", std::chrono::seconds(60));
    for (int i = 0; i < 30; ++i) {
        register_token(*ben_, "flood-" + std::to_string(100 + i));
    }
    register_token(*anna_, "anna-phone");
    write_chats(*anna_, *ben_, 60);
    ASSERT_TRUE(eventually([&] { return fcm_.requests_for("flood-") > 0; }));

    write_chats(*ben_, *anna_, 1);
    EXPECT_TRUE(eventually([&] { return fcm_.delivered_to("anna-phone") == 1; }, std::chrono::seconds(5)));
    EXPECT_LT(fcm_.requests_for("flood-"), 10 * 60) << "the flood is still queued";
    EXPECT_TRUE(stops_within(kDrainTimeout + std::chrono::seconds(3)));
}

// SIGTERM with a full queue and a push service that holds every answer: the node ends within its
// drain time, dropping what it could not send.
TEST_P(Push, StopsWithinTheDrainTimeWithAFullQueueAndAHungService) {
    fcm_.hold_answers("slow-", std::chrono::seconds(60));
    for (int i = 0; i < PushService::kTokensPerUser; ++i) {
        register_token(*ben_, "slow-" + std::to_string(100 + i));
    }
    write_chats(*anna_, *ben_, 60);
    ASSERT_TRUE(eventually([&] { return fcm_.requests_for("slow-") > 0; }));

    EXPECT_TRUE(stops_within(kDrainTimeout + std::chrono::seconds(3)));
}

// Pushes queued when the drain begins still go out while the drain time lasts.
TEST_P(Push, QueuedPushesGoOutDuringTheDrain) {
    fcm_.hold_answers("late-", std::chrono::milliseconds(200));
    register_token(*ben_, "late-phone");
    write_chats(*anna_, *ben_, 4);
    EXPECT_TRUE(stops_within(kDrainTimeout + std::chrono::seconds(3)));
    EXPECT_EQ(fcm_.delivered_to("late-phone"), 4);
}

TOLVANI_ON_EVERY_BACKEND(Push);

}  // namespace
}  // namespace tolvani::testing
