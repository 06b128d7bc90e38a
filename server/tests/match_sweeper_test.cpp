// Timeouts and turn reminders after each match's turn time, with the clock moved on instead of waited
// for, and two nodes sweeping one database.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "support/eventually.h"
#include "support/match_client.h"
#include "support/prometheus_text.h"
#include "support/social_setup.h"

namespace tolvani::testing {
namespace {

namespace bj = boost::json;
using std::chrono::hours;
using std::chrono::milliseconds;
using std::chrono::minutes;

long count_of(const std::vector<int>& codes, int code) {
    return std::count(codes.begin(), codes.end(), code);
}

// The notifications of `code` about the match that the user got.
long notices_about(Server& server, const std::string& user_id, const std::string& match_id, int code) {
    std::vector<NotificationRow> notices = notifications_of(server, user_id);
    return std::count_if(notices.begin(), notices.end(), [&](const NotificationRow& notice) {
        return notice.code == code && text(bj::parse(notice.content).at("matchId")) == match_id;
    });
}

class IdleMatches : public TwoFriendsTest {
  protected:
    void adjust(Config& config) override {
        config.sweep_interval = milliseconds(20);
        config.metrics_listen = {"127.0.0.1", 0};
    }

    Server& server() { return server_->server(); }

    // Moves the clock of every node on and returns once this node has swept with it: two sweeps end,
    // so that one began after the move.
    void advance(milliseconds by, std::vector<Server*> others = {}) {
        for (Server* other : others) {
            other->clock().advance(by);
        }
        server().clock().advance(by);
        double swept = sweeps();
        ASSERT_TRUE(eventually([&] { return sweeps() >= swept + 2; }));
    }

    double sweeps() {
        HttpAnswer answer = HttpClient(server().metrics_port()).get("/metrics", "");
        return PrometheusText(answer.body).value("tolvani_match_sweeps_total").value_or(-1);
    }

    // A match of the turn time in which Ben is on turn since now.
    std::string bens_turn(std::optional<int> turn_hours) {
        RpcResult created = anna_->create({ben_->id()}, "dice", turn_hours);
        EXPECT_TRUE(created.ok()) << created.message;
        return match_id_of(anna_->play_turn(created.data).data);
    }
};

TEST_P(IdleMatches, EachTurnTimeRemindsWithAQuarterLeftAndCancelsAtItsEnd) {
    struct Idle {
        std::string match_id;
        int turn_hours;
    };
    std::vector<Idle> matches;
    for (int turn_hours : {24, 72, 168}) {
        matches.push_back({bens_turn(turn_hours), turn_hours});
    }
    matches.push_back({copy_as_before_turn_times(server(), bens_turn(24)), 168});

    // Just before and just after each reminder and each end, in order.
    std::vector<milliseconds> checks;
    for (hours mark : {hours(18), hours(24), hours(54), hours(72), hours(126), hours(168)}) {
        checks.push_back(mark - minutes(1));
        checks.push_back(mark + minutes(1));
    }
    milliseconds idle{0};
    for (milliseconds check : checks) {
        advance(check - idle);
        idle = check;
        for (const Idle& match : matches) {
            SCOPED_TRACE(match.match_id + " after " + std::to_string(idle.count() / 60000) + " minutes");
            hours turn(match.turn_hours);
            RpcResult seen = ben_->get(match.match_id);
            EXPECT_EQ(notices_about(server(), ben_->id(), match.match_id, 5), idle >= turn * 3 / 4 ? 1 : 0);
            EXPECT_EQ(seen.data.at("status"), idle >= turn ? "cancelled" : "active");
        }
    }
    RpcResult cancelled = ben_->get(matches.front().match_id);
    EXPECT_EQ(cancelled.data.at("cancel"), bj::object({{"by", ben_->id()}, {"reason", "timeout"}}));
    EXPECT_EQ(notices_about(server(), anna_->id(), matches.front().match_id, 3), 1);
    EXPECT_EQ(notices_about(server(), anna_->id(), matches.front().match_id, 5), 0);
    EXPECT_EQ(ben_->roll(cancelled.data).code, 9);
}

TEST_P(IdleMatches, TwoNodesRemindAndCancelEachMatchOnce) {
    Config second_node = server_->config();
    second_node.port = 0;
    second_node.metrics_listen = {};
    Server other(second_node);
    other.start();

    std::string match_id = bens_turn(std::nullopt);
    advance(hours(126) + minutes(1), {&other});
    ASSERT_TRUE(eventually([&] { return notices_about(server(), ben_->id(), match_id, 5) > 0; }));
    advance(hours(42), {&other});
    ASSERT_TRUE(eventually([&] { return ben_->get(match_id).data.at("status") == "cancelled"; }));
    advance(hours(1), {&other});

    std::vector<int> bens = notification_codes(server(), ben_->id());
    std::vector<int> annas = notification_codes(server(), anna_->id());
    EXPECT_EQ(count_of(bens, 5), 1);
    EXPECT_EQ(count_of(bens, 3), 1);
    EXPECT_EQ(count_of(annas, 3), 1);
}

TOLVANI_ON_EVERY_BACKEND(IdleMatches);

}  // namespace
}  // namespace tolvani::testing
