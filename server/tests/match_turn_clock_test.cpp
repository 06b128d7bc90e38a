// The turn time a match is created with, and the deadline every record of it carries.
#include <gtest/gtest.h>

#include "support/match_client.h"
#include "support/social_setup.h"

namespace tolvani::testing {
namespace {

namespace bj = boost::json;

// Creates matches with different turn times and checks the deadline that the match and its entry
// in the list give. The deadline is the last change plus the turn time, both in milliseconds, so a
// turn time of 24 hours adds 86,400,000. expect_turn_time() holds that rule and is called after
// creation, after a move and for a match stored without a turn time. The server's clock is moved
// on instead of waiting.
constexpr long long kHour = 60LL * 60 * 1000;

class TurnClock : public TwoFriendsTest {
  protected:
    // Anna's summary of the match in her running matches.
    bj::object summary_of(const std::string& match_id) {
        RpcResult listed = anna_->call("list_matches");
        for (const bj::value& summary : listed.data.at("matches").as_array()) {
            if (text(summary.at("matchId")) == match_id) {
                return summary.as_object();
            }
        }
        // Records a failure without ending the test, which a function with a return value can't do
        // by ASSERT. The caller gets an empty object, on which at() then throws.
        ADD_FAILURE() << "no summary of " << match_id;
        return {};
    }

    // Checks the turn time of the match and that its deadline is that long after its last change.
    void expect_turn_time(const std::string& match_id, int turn_hours) {
        bj::object summary = summary_of(match_id);
        bj::value view = anna_->get(match_id).data;
        EXPECT_EQ(view.at("turnHours"), turn_hours);
        EXPECT_EQ(summary.at("turnHours"), turn_hours);
        // An exact comparison works because both times come from the same summary; no clock is
        // read here.
        EXPECT_EQ(summary.at("turnDeadline").as_int64(),
                  summary.at("updatedAt").as_int64() + turn_hours * kHour);
        EXPECT_EQ(view.at("turnDeadline"), summary.at("turnDeadline"));
    }
};

TEST_P(TurnClock, TheCreatorChoosesADayThreeDaysOrAWeek) {
    struct Choice {
        bj::value turn_hours;  // null: not given
        int stored;            // 0: refused
    };
    // Four choices are accepted and ten refused. Among these, 24.5 must not be cut to 24, nor "24"
    // read as a number.
    std::vector<Choice> choices = {
        {nullptr, 168}, {24, 24}, {72, 72},  {168, 168}, {0, 0},    {12, 0},   {48, 0},
        {169, 0},       {-24, 0}, {"24", 0}, {24.5, 0},  {true, 0}, {1e15, 0}, {bj::array{24}, 0},
    };
    for (const Choice& choice : choices) {
        SCOPED_TRACE(bj::serialize(choice.turn_hours));
        bj::object payload{{"gameId", "dice"}, {"opponents", bj::array{ben_->id()}}};
        // For null the key is left out altogether; a null sent to the server is not what is
        // tested.
        if (!choice.turn_hours.is_null()) {
            payload["turnHours"] = choice.turn_hours;
        }
        RpcResult created = anna_->call("create_match", payload);
        if (choice.stored == 0) {
            EXPECT_EQ(created.code, 3);
            EXPECT_FALSE(created.message.empty());
            // A refusal has no match to look at, so the checks below are skipped.
            continue;
        }
        ASSERT_TRUE(created.ok()) << created.message;
        EXPECT_EQ(created.data.at("turnHours"), choice.stored);
        expect_turn_time(match_id_of(created.data), choice.stored);
    }
    // Refused choices made no match.
    EXPECT_EQ(anna_->call("list_matches").data.at("matches").as_array().size(), 4u);
}

TEST_P(TurnClock, TheDeadlineFollowsTheLastMoveAndEndsWithTheMatch) {
    bj::value view = anna_->create({ben_->id()}, "dice", 72).data;
    std::string match_id = match_id_of(view);
    // Taken before the clock moves, as the base for the comparison after the roll.
    long long created_deadline = view.at("turnDeadline").as_int64();

    server_->server().clock().advance(std::chrono::hours(5));
    view = anna_->roll(view).data;
    // At least five hours later, not exactly: real time passes between the two calls as well. The
    // turn time counts from the roll again.
    EXPECT_GE(view.at("turnDeadline").as_int64(), created_deadline + 5 * kHour);
    expect_turn_time(match_id, 72);

    bj::value cancelled = anna_->cancel(match_id).data;
    // An ended match has no deadline and no next nudge, but keeps the turn time it was created
    // with.
    EXPECT_EQ(cancelled.at("turnDeadline"), nullptr);
    EXPECT_EQ(cancelled.at("nextNudgeAt"), nullptr);
    EXPECT_EQ(cancelled.at("turnHours"), 72);
    bj::value finished = anna_->call("list_finished_matches").data.at("matches").at(0);
    EXPECT_EQ(finished.at("turnDeadline"), nullptr);
}

TEST_P(TurnClock, MatchesFromBeforeTheChoiceKeepTheWeek) {
    // Created with 24 hours on purpose: a 168 in the copy can't come from the original.
    bj::value view = anna_->create({ben_->id()}, "dice", 24).data;
    std::string old_id = copy_as_before_turn_times(server_->server(), match_id_of(view));
    expect_turn_time(old_id, 168);
    // Without a stored turn start, the last move stands in for it.
    bj::object summary = summary_of(old_id);
    // Asked by Ben, because Anna is on turn and he is the one waiting. Twelve hours after the last
    // change are 43,200,000 milliseconds.
    EXPECT_EQ(ben_->get(old_id).data.at("nextNudgeAt").as_int64(),
              summary.at("updatedAt").as_int64() + 12 * kHour);

    // A move stores the match anew. The week must survive that, and the view is fetched first
    // because the roll needs the copy's id and move count.
    bj::value moved = anna_->roll(anna_->get(old_id).data).data;
    EXPECT_EQ(moved.at("turnHours"), 168);
    expect_turn_time(old_id, 168);
}

TOLVANI_ON_EVERY_BACKEND(TurnClock);

}  // namespace
}  // namespace tolvani::testing
