// Solo dice matches through the real API: a whole match, the refusals, lists and history.
#include <gtest/gtest.h>

#include <future>

#include "match/games/dice/dice_rules.h"
#include "support/match_client.h"
#include "support/social_setup.h"

namespace tolvani::testing {
namespace {

namespace bj = boost::json;

// Plays dice matches with a single player through the server's calls and checks scores, refusals,
// lists and history. Each test starts from a new match and passes the view of one answer into the
// next call, because a move carries the move count it was made against. The category keys come
// from the rules in their own order, so a loop over them plays a whole match and ends with
// "chance". Refusals are checked by code and then by reading the match again, to show that nothing
// changed.
std::vector<std::string> category_keys() {
    std::vector<std::string> keys;
    for (dice::Category category : dice::kCategories) {
        keys.emplace_back(dice::category_key(category));
    }
    return keys;
}

class SoloMatch : public ServerTest {
  protected:
    void SetUp() override {
        ServerTest::SetUp();
        // The base SetUp can return without a server, and a skip or fatal failure there doesn't
        // leave this function. Dereferencing server_ unchecked would then crash.
        if (server_) {
            me_.emplace(*server_, server_->sign_up());
        }
    }

    bj::value created() {
        RpcResult match = me_->create({});
        EXPECT_TRUE(match.ok()) << match.message;
        return match.data;
    }

    bj::array listed(const std::string& call) const {
        return me_->call(call).object().at("matches").as_array();
    }

    // Optional because a client needs a running server, which exists only after SetUp.
    std::optional<MatchClient> me_;
};

TEST_P(SoloMatch, PlaysThirteenRoundsToAResult) {
    bj::value view = created();
    EXPECT_EQ(text(view.at("currentPlayer")), me_->id());
    EXPECT_EQ(view.at("view").at("preview"), nullptr);

    // One roll and one score per category: 13 rounds, 26 moves. Each pass continues from the view
    // the last score returned.
    for (const std::string& category : category_keys()) {
        RpcResult rolled = me_->roll(view);
        ASSERT_TRUE(rolled.ok()) << rolled.message;
        const bj::value& preview = rolled.data.at("view").at("preview");
        // Copied out before scoring, so that the points promised by the preview can be compared
        // with those entered.
        int expected_points = preview.at(category).to_number<int>();
        RpcResult scored = me_->score(rolled.data, category);
        ASSERT_TRUE(scored.ok()) << scored.message;
        view = scored.data;
        EXPECT_EQ(view.at("view").at("lastTurn").at("points").to_number<int>(), expected_points);
        // The points of the last turn and the player's sheet are separate parts of the view and
        // must agree.
        EXPECT_EQ(view.at("view").at("state").at("sheets").at(me_->id()).at(category), expected_points);
    }

    EXPECT_EQ(view.at("status"), "finished");
    EXPECT_EQ(view.at("moveCount"), 26);
    EXPECT_EQ(view.at("currentPlayer"), nullptr);
    EXPECT_EQ(view.at("isMyTurn"), false);
    const bj::value& total = view.at("view").at("totals").at(me_->id()).at("total");
    EXPECT_EQ(view.at("result").at("scores").at(me_->id()), total);
    EXPECT_EQ(view.at("result").at("ranking"), bj::array({bj::value(me_->id())}));
    // Finishing a solo match enters its total on the solo leaderboard.
    EXPECT_EQ(best_score(server_->server(), "dice_solo", me_->id()), total.to_number<long long>());

    // A finished match moves from one list to the other and doesn't stand in both.
    EXPECT_TRUE(listed("list_matches").empty());
    bj::array finished = listed("list_finished_matches");
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(finished[0].at("result"), view.at("result"));

    RpcResult history = me_->call("get_match_history", {{"matchId", view.at("matchId")}});
    const bj::array& turns = history.data.at("history").at("turns").as_array();
    ASSERT_EQ(turns.size(), 13u);
    EXPECT_EQ(turns[12].at("round"), 13);
    // The keys were scored in the order of the rules, so index 12 is the last of them.
    EXPECT_EQ(turns[12].at("category"), "chance");
    EXPECT_EQ(turns[12].at("rolls").as_array().size(), 1u);
}

TEST_P(SoloMatch, RollsKeepHeldDiceAndPreviewOpenCategories) {
    // A turn starts with three rolls, and this one leaves two.
    bj::value view = me_->roll(created()).data;
    EXPECT_EQ(view.at("view").at("state").at("rollsLeft"), 2);
    // A copy, not a reference: view is assigned anew on the next line.
    bj::value first_dice = view.at("view").at("state").at("dice");
    // Scoring is allowed with rolls left over. It clears the dice, gives back three rolls and,
    // with a single player, opens the next round at once.
    view = me_->score(view, "chance").data;
    EXPECT_EQ(view.at("view").at("state").at("dice"), bj::array({0, 0, 0, 0, 0}));
    EXPECT_EQ(view.at("view").at("state").at("rollsLeft"), 3);
    EXPECT_EQ(view.at("view").at("state").at("round"), 2);
    // The dice are cleared from the state, but the last turn still tells what was rolled.
    EXPECT_EQ(view.at("view").at("lastTurn").at("rolls").at(0).at("dice"), first_dice);

    view = me_->roll(view).data;
    bj::value rolled = view.at("view").at("state").at("dice");
    // Holds the first, third and fifth die, indexes 0, 2 and 4 in the loop below.
    view = me_->roll(view, {true, false, true, false, true}).data;
    const bj::value& kept = view.at("view").at("state").at("dice");
    // The other two dice aren't compared, as a new roll can show the same number by chance.
    for (std::size_t i : {0u, 2u, 4u}) {
        EXPECT_EQ(kept.at(i), rolled.at(i));
    }
    EXPECT_EQ(view.at("view").at("lastTurn").at("rolls").as_array().size(), 2u);
    // The last turn is the one in progress here, so it has two rolls and no category yet.
    EXPECT_EQ(view.at("view").at("lastTurn").at("category"), nullptr);
    const bj::object& preview = view.at("view").at("preview").as_object();
    // 13 categories less "chance", which was scored in the first round.
    EXPECT_EQ(preview.size(), 12u);
    EXPECT_FALSE(preview.contains("chance"));
}

// Each refused call leaves the match exactly as it was.
TEST_P(SoloMatch, RefusesWhatTheRulesDoNotAllow) {
    MatchClient stranger(*server_, server_->sign_up());
    struct Case {
        const char* name;
        int code;
        // Both matches are passed to each case, so a case states which state it starts from. The
        // calls must leave both unchanged, because all cases share them.
        std::function<RpcResult(const bj::value& fresh, const bj::value& rolled_thrice)> call;
    };
    const std::vector<Case> cases = {
        {"hold on the first roll", 9,
         [&](auto& fresh, auto&) {
             return me_->roll(fresh, {true, false, false, false, false});
         }},
        {"fourth roll", 9, [&](auto&, auto& thrice) { return me_->roll(thrice); }},
        {"score before a roll", 9, [&](auto& fresh, auto&) { return me_->score(fresh, "ones"); }},
        {"stale move count", 10,
         [&](auto&, auto& thrice) {
             // A changed copy. The match has had three moves, so an expected count of 1 is behind,
             // and that is refused with 10 before the score itself could succeed.
             bj::value stale = thrice;
             stale.as_object()["moveCount"] = 1;
             return me_->score(stale, "ones");
         }},
        {"unknown category", 3, [&](auto&, auto& thrice) { return me_->score(thrice, "yahtzee"); }},
        {"four hold flags", 3,
         [&](auto& fresh, auto&) {
             return me_->roll(fresh, {false, false, false, false});
         }},
        {"unknown move type", 3,
         [&](auto& fresh, auto&) {
             // Built by hand, since the client's helpers send well-formed moves.
             return me_->call(
                 "submit_move",
                 {{"matchId", fresh.at("matchId")}, {"expectedMoveCount", 0}, {"move", {{"type", "pass"}}}});
         }},
        {"move count as text", 3,
         [&](auto& fresh, auto&) {
             // The move itself is a valid first roll, so the refusal comes from "0" being text and
             // not a number.
             return me_->call(
                 "submit_move",
                 {{"matchId", fresh.at("matchId")},
                  {"expectedMoveCount", "0"},
                  {"move", {{"type", "roll"}, {"hold", bj::array({false, false, false, false, false})}}}});
         }},
        {"missing move", 3,
         [&](auto& fresh, auto&) {
             return me_->call("submit_move", {{"matchId", fresh.at("matchId")}, {"expectedMoveCount", 0}});
         }},
        {"unknown match", 5,
         [&](auto& fresh, auto&) {
             // The state stays valid and only the id is exchanged, for one of the right form that
             // names no match.
             bj::value other = fresh;
             other.as_object()["matchId"] = "00000000-0000-4000-8000-000000000000";
             return me_->roll(other);
         }},
        {"stranger moves", 5, [&](auto& fresh, auto&) { return stranger.roll(fresh); }},
        {"stranger reads", 5, [&](auto& fresh, auto&) { return stranger.get(match_id_of(fresh)); }},
        {"stranger reads history", 5,
         [&](auto& fresh, auto&) {
             return stranger.call("get_match_history", {{"matchId", fresh.at("matchId")}});
         }},
        {"stranger cancels", 5, [&](auto& fresh, auto&) { return stranger.cancel(match_id_of(fresh)); }},
    };
    bj::value fresh = created();
    // Each roll needs the view of the one before, hence the nesting. The result has three moves
    // and no roll left in the turn.
    bj::value thrice = me_->roll(me_->roll(me_->roll(created()).data).data).data;
    for (const Case& refused : cases) {
        SCOPED_TRACE(refused.name);
        RpcResult answer = refused.call(fresh, thrice);
        EXPECT_EQ(answer.code, refused.code) << answer.message;
        EXPECT_FALSE(answer.message.empty());
    }
    // Checked once after all cases: the full views, move counts included, equal those from before.
    EXPECT_EQ(me_->get(match_id_of(fresh)).data, fresh);
    EXPECT_EQ(me_->get(match_id_of(thrice)).data, thrice);
    // A hidden match and a missing one give the same message, so a stranger can't find out which
    // ids exist.
    EXPECT_EQ(stranger.get(match_id_of(fresh)).message, stranger.get("no-such-match").message);
}

TEST_P(SoloMatch, RefusesAFilledCategoryAndMovesAfterTheEnd) {
    bj::value view = me_->score(me_->roll(created()).data, "sixes").data;
    // The roll succeeds, so the code 9 is for "sixes" being filled and not for scoring without a
    // roll.
    RpcResult again = me_->score(me_->roll(view).data, "sixes");
    EXPECT_EQ(again.code, 9);

    // Cancelling goes by the id alone, so it doesn't matter that view is one roll behind.
    RpcResult cancelled = me_->cancel(match_id_of(view));
    ASSERT_TRUE(cancelled.ok()) << cancelled.message;
    EXPECT_EQ(cancelled.data.at("status"), "cancelled");
    EXPECT_EQ(cancelled.data.at("cancel"), bj::object({{"by", me_->id()}, {"reason", "abandoned"}}));
    // Uses the view from the cancellation: its move count is current, and the refusal is for the
    // ended match, not for a stale count.
    EXPECT_EQ(me_->roll(cancelled.data).code, 9);
    EXPECT_EQ(me_->cancel(match_id_of(view)).code, 9);
}

TEST_P(SoloMatch, RefusesUnknownGamesAndMalformedCreation) {
    EXPECT_EQ(me_->create({}, "chess").code, 3);
    // Naming oneself as opponent is a malformed request (3), not a missing friendship (7).
    EXPECT_EQ(me_->create({me_->id()}).code, 3);
    // A solo match needs an empty list of opponents; leaving the list out is refused.
    EXPECT_EQ(me_->call("create_match", {{"gameId", "dice"}}).code, 3);
    EXPECT_EQ(me_->call("create_match", {{"gameId", "dice"}, {"opponents", "x"}}).code, 3);
    EXPECT_EQ(me_->call("get_match", {{"matchId", 7}}).code, 3);
    EXPECT_TRUE(listed("list_matches").empty());
}

TEST_P(SoloMatch, TheSameMoveSentTwiceAtOnceAppliesOnce) {
    bj::value view = created();
    std::vector<std::future<RpcResult>> sent;
    for (int i = 0; i < 8; ++i) {
        // The async policy starts each call on a thread of its own; the default one may put it off
        // until get(), one after the other. All eight send the same move count, 0.
        sent.push_back(std::async(std::launch::async, [&] { return me_->roll(view); }));
    }
    int applied = 0;
    for (auto& answer : sent) {
        RpcResult result = answer.get();
        if (result.ok()) {
            ++applied;
        } else {
            // The seven losers must fail for the stale count and for no other reason.
            EXPECT_EQ(result.code, 10) << result.message;
        }
    }
    EXPECT_EQ(applied, 1);
    RpcResult stored = me_->get(match_id_of(view));
    EXPECT_EQ(stored.data.at("moveCount"), 1);
    RpcResult history = me_->call("get_match_history", {{"matchId", view.at("matchId")}});
    // The lost calls left no roll in the history either.
    EXPECT_EQ(history.data.at("history").at("turns").at(0).at("rolls").as_array().size(), 1u);
}

TEST_P(SoloMatch, ListsShowRecentChangesFirstAndHistoryStartsEmpty) {
    bj::value older = created();
    bj::value newer = created();
    // Changes the match created first. Ordered by creation, the newer one would lead; ordered by
    // last change, this one does.
    me_->roll(older);
    bj::array active = listed("list_matches");
    ASSERT_EQ(active.size(), 2u);
    EXPECT_EQ(active[0].at("matchId"), older.at("matchId"));
    EXPECT_EQ(active[0].at("isMyTurn"), true);
    EXPECT_EQ(text(active[0].at("currentPlayer")), me_->id());
    EXPECT_GT(active[0].at("updatedAt").to_number<std::int64_t>(), 1'600'000'000'000);
    EXPECT_EQ(active[1].at("result"), nullptr);

    RpcResult history = me_->call("get_match_history", {{"matchId", newer.at("matchId")}});
    // Compares the whole answer: before the first move the players are known and the history is
    // null, not an empty list.
    EXPECT_EQ(history.data,
              bj::object({{"players", bj::array({bj::value(me_->id())})}, {"history", nullptr}}));
}

TOLVANI_ON_EVERY_BACKEND(SoloMatch);

}  // namespace
}  // namespace tolvani::testing
