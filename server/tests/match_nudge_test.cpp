// Nudges of the player on turn: who may nudge, how often, and what the nudged player gets.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "support/match_client.h"
#include "support/social_setup.h"

namespace tolvani::testing {
namespace {

namespace bj = boost::json;
using std::chrono::hours;
using std::chrono::minutes;

// Plays matches between Anna and Ben and moves the server's clock by hours instead of waiting.
// Each test brings a match to the point where Ben is on turn, advances the time and calls
// nudge_player, which either succeeds or is refused with a code and a German message. The field
// nextNudgeAt in a player's view of the match ties this together: the time in milliseconds from
// which that player may nudge, or null for the player on turn.
constexpr long long kTwelveHours = 12LL * 60 * 60 * 1000;

class Nudges : public TwoFriendsTest {
  protected:
    Server& server() { return server_->server(); }
    void advance(std::chrono::milliseconds by) { server().clock().advance(by); }
    long long now() { return server().clock().now_millis(); }

    RpcResult nudge(const MatchClient& by, const std::string& match_id) {
        return by.call("nudge_player", {{"matchId", match_id}});
    }

    // Anna's view of a new match in which Ben is on turn since now.
    bj::value bens_turn() {
        // Anna, who creates the match, has the first turn; her move hands it to Ben.
        RpcResult created = anna_->create({ben_->id()});
        EXPECT_TRUE(created.ok()) << created.message;
        return anna_->play_turn(created.data).data;
    }

    std::vector<NotificationRow> nudges_of(const MatchClient& user) {
        std::vector<NotificationRow> nudges = notifications_of(server(), user.id());
        // Drops notices with other codes, so that what else a match sends does not disturb the
        // counts.
        std::erase_if(nudges, [](const NotificationRow& notice) { return notice.code != 6; });
        return nudges;
    }
};

TEST_P(Nudges, TheWaitingPlayerMayNudgeTwelveHoursIntoTheTurnAndTwelveHoursAfterTheirLastNudge) {
    bj::value annas = bens_turn();
    std::string match_id = match_id_of(annas);
    long long turn_began = now();
    EXPECT_EQ(ben_->get(match_id).data.at("nextNudgeAt"), nullptr);
    // The answer to the move that began the turn says the same as a later read.
    EXPECT_EQ(annas.at("nextNudgeAt"), anna_->get(match_id).data.at("nextNudgeAt"));
    // The server set the time a moment before now() was read here, hence the second of tolerance.
    EXPECT_NEAR(annas.at("nextNudgeAt").as_int64(), turn_began + kTwelveHours, 1000);

    // No minute beyond the twelve hours: the nudge must be allowed as soon as they are over.
    advance(hours(12));
    RpcResult nudged = nudge(*anna_, match_id);
    ASSERT_TRUE(nudged.ok()) << nudged.message;
    long long next = nudged.data.at("nextNudgeAt").as_int64();
    EXPECT_NEAR(next, now() + kTwelveHours, 1000);
    EXPECT_EQ(anna_->get(match_id).data.at("nextNudgeAt"), next);

    std::vector<NotificationRow> bens = nudges_of(*ben_);
    ASSERT_EQ(bens.size(), 1u);
    EXPECT_EQ(bj::parse(bens[0].content), bj::object({{"matchId", match_id}}));
    EXPECT_EQ(bens[0].sender_id, anna_->id());
    EXPECT_FALSE(bens[0].subject.empty());

    // A turn that begins after the nudge counts from its own start.
    advance(hours(1));
    // Ben and Anna both play, so Ben has a new turn an hour after the nudge. Counted from the
    // nudge, eleven hours would be left; the new turn makes it twelve again.
    bj::value next_turn = anna_->play_turn(ben_->play_turn(ben_->get(match_id).data).data, "ones").data;
    EXPECT_NEAR(next_turn.at("nextNudgeAt").as_int64(), now() + kTwelveHours, 1000);
    EXPECT_EQ(anna_->get(match_id).data.at("nextNudgeAt"), next_turn.at("nextNudgeAt"));
    EXPECT_EQ(ben_->get(match_id).data.at("nextNudgeAt"), nullptr);
}

TEST_P(Nudges, RefusalsSayWhyAndChangeNothing) {
    MatchClient carol(*server_, server_->sign_up());
    struct Refusal {
        std::string name;
        // Prepares the case; gives who nudges in which match.
        std::function<std::pair<const MatchClient*, std::string>()> prepare;
        int code;
        std::string message;
    };
    // Each case makes its own match when its turn comes, because the clock is shared and only
    // moves forward. An unknown match and one the caller does not play in give the same code and
    // text, so the answer does not tell them apart.
    std::vector<Refusal> refusals = {
        {"unknown match", [&] { return std::pair(&*anna_, std::string("no-such-match")); }, 5,
         "Diese Partie gibt es nicht."},
        {"not a player", [&] { return std::pair(&carol, match_id_of(bens_turn())); }, 5,
         "Diese Partie gibt es nicht."},
        {"on turn", [&] { return std::pair(&*ben_, match_id_of(bens_turn())); }, 9, "Du bist selbst am Zug."},
        {"alone", [&] { return std::pair(&*anna_, match_id_of(anna_->create({}).data)); }, 9,
         "Du bist selbst am Zug."},
        {"match over",
         [&] {
             std::string match_id = match_id_of(bens_turn());
             // With the twelve hours over, waiting time is no longer a reason to refuse; what
             // remains is that the match has ended.
             advance(hours(12));
             anna_->cancel(match_id);
             return std::pair(&*anna_, match_id);
         },
         9, "Diese Partie ist schon zu Ende."},
        {"an hour early",
         [&] {
             std::string match_id = match_id_of(bens_turn());
             advance(hours(11));
             return std::pair(&*anna_, match_id);
         },
         9, "Du kannst erst in einer Stunde anstupsen."},
        {"twenty minutes early",
         [&] {
             std::string match_id = match_id_of(bens_turn());
             // 12 h less 11 h 40 min leaves 20 minutes: below an hour the message counts in
             // minutes.
             advance(hours(11) + minutes(40));
             return std::pair(&*anna_, match_id);
         },
         9, "Du kannst erst in 20 Minuten anstupsen."},
        {"an hour after the last nudge",
         [&] {
             std::string match_id = match_id_of(bens_turn());
             advance(hours(12));
             EXPECT_TRUE(nudge(*anna_, match_id).ok());
             // One of the twelve hours since the nudge is gone, which leaves eleven; "wieder"
             // appears only in this message, where a nudge came before.
             advance(hours(1));
             return std::pair(&*anna_, match_id);
         },
         9, "Du kannst erst in 11 Stunden wieder anstupsen."},
    };
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.name);
        auto [nudger, match_id] = refusal.prepare();
        // Counted after the preparation, since the last case sends a permitted nudge of its own
        // there.
        std::size_t nudges_before = nudges_of(*ben_).size();
        // Always Anna's view, whoever nudges. For the unknown match both reads fail alike, so the
        // comparison still holds.
        bj::value seen_before = anna_->get(match_id).data;

        RpcResult refused = nudge(*nudger, match_id);
        EXPECT_EQ(refused.code, refusal.code);
        EXPECT_EQ(refused.message, refusal.message);
        EXPECT_EQ(nudges_of(*ben_).size(), nudges_before);
        EXPECT_EQ(anna_->get(match_id).data, seen_before);
    }
    // Carol's refused attempt must not have produced a nudge for herself either.
    EXPECT_TRUE(nudges_of(carol).empty());
}

TOLVANI_ON_EVERY_BACKEND(Nudges);

}  // namespace
}  // namespace tolvani::testing
