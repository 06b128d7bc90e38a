// Timeouts and turn reminders, with short configured periods and two nodes sweeping one database.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "support/eventually.h"
#include "support/match_client.h"
#include "support/social_setup.h"

namespace tolvani::testing {
namespace {

namespace bj = boost::json;

long count_of(const std::vector<int>& codes, int code) {
    return std::count(codes.begin(), codes.end(), code);
}

class IdleMatches : public TwoFriendsTest {
  protected:
    void adjust(Config& config) override {
        config.turn_reminder = std::chrono::seconds(1);
        config.turn_timeout = std::chrono::seconds(2);
        config.sweep_interval = std::chrono::milliseconds(50);
    }
};

TEST_P(IdleMatches, RemindOnceThenCancelWithThePlayerOnTurn) {
    // A second node on the same database sweeps too; each match is still handled once.
    Config second_node = server_->config();
    second_node.port = 0;
    Server other(second_node);
    other.start();

    RpcResult created = anna_->create({ben_->id()});
    ASSERT_TRUE(created.ok()) << created.message;
    bj::value view = anna_->score(anna_->roll(created.data).data, "chance").data;
    std::string match_id = match_id_of(view);
    Server& server = server_->server();

    ASSERT_TRUE(eventually([&] { return count_of(notification_codes(server, ben_->id()), 5) > 0; }));
    EXPECT_EQ(bj::parse(notifications_of(server, ben_->id()).front().content),
              bj::object({{"matchId", match_id}}));
    ASSERT_TRUE(eventually([&] { return ben_->get(match_id).data.at("status") == "cancelled"; }));

    RpcResult cancelled = ben_->get(match_id);
    EXPECT_EQ(cancelled.data.at("cancel"), bj::object({{"by", ben_->id()}, {"reason", "timeout"}}));
    std::vector<int> bens = notification_codes(server, ben_->id());
    std::vector<int> annas = notification_codes(server, anna_->id());
    EXPECT_EQ(count_of(bens, 5), 1);
    EXPECT_EQ(count_of(bens, 3), 1);
    EXPECT_EQ(count_of(annas, 3), 1);
    EXPECT_EQ(count_of(annas, 5), 0);
    EXPECT_EQ(ben_->roll(cancelled.data).code, 9);
}

TOLVANI_ON_EVERY_BACKEND(IdleMatches);

}  // namespace
}  // namespace tolvani::testing
