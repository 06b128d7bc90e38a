// Duel matches through the real API: two players, one die a turn each, five rounds.
#include <gtest/gtest.h>

#include <future>

#include "support/match_client.h"
#include "support/social_setup.h"

namespace tolvani::testing {
namespace {

namespace bj = boost::json;

// A duel roll names no dice to hold and no client seed, which is why the history check further
// down expects an empty clientSeed for each turn.
const bj::object kRoll{{"type", "roll"}};

class DuelMatch : public TwoFriendsTest {
  protected:
    Server& server() { return server_->server(); }

    // The creator's id is expected to come first: Anna is on turn in the returned view. It uses
    // EXPECT rather than ASSERT because gtest's ASSERT macros only compile in functions that
    // return void.
    bj::value started() {
        RpcResult created = anna_->create({ben_->id()}, "duel");
        EXPECT_TRUE(created.ok()) << created.message;
        return created.data;
    }

    // Any id other than Anna's yields Ben, so ask only while the match has a current player; a
    // finished match reports null there.
    const MatchClient& on_turn(const bj::value& view) const {
        return text(view.at("currentPlayer")) == anna_->id() ? *anna_ : *ben_;
    }
};

TEST_P(DuelMatch, PlayersRollFiveTimesEachToAResult) {
    bj::value view = started();
    EXPECT_EQ(view.at("gameId"), "duel");
    EXPECT_EQ(text(view.at("currentPlayer")), anna_->id());
    // The whole view is compared, so an extra field fails the test just as a wrong value does.
    // Boost.JSON ignores key order when it compares objects.
    EXPECT_EQ(view.at("view"),
              bj::parse(R"({"state": {"round": 1, "rolls": {")" + anna_->id() + R"(": [], ")" + ben_->id() +
                        R"(": []}}, "totals": {")" + anna_->id() + R"(": 0, ")" + ben_->id() + R"(": 0}})"));
    EXPECT_EQ(notification_codes(server(), ben_->id()), std::vector<int>{1});

    std::map<std::string, std::vector<int>> faces;
    // Five rounds of two players make ten moves. Each move is sent from the newest view, because
    // one sent from an outdated view is answered with code 10.
    for (int move = 1; move <= 10; ++move) {
        const MatchClient& mover = on_turn(view);
        RpcResult rolled = mover.move(view, kRoll);
        ASSERT_TRUE(rolled.ok()) << rolled.message;
        view = rolled.data;
        // This reference points into view and is valid only until view is assigned again in the
        // next pass. The mover refers to a client of the fixture, so that assignment does not
        // touch it.
        const bj::array& rolls = view.at("view").at("state").at("rolls").at(mover.id()).as_array();
        // Players alternate, so the mover has rolled (move + 1) / 2 times: moves 1 and 2 give 1,
        // move 3 gives 2, move 10 gives 5. A player moving twice in a row would break this count.
        ASSERT_EQ(rolls.size(), static_cast<std::size_t>((move + 1) / 2));
        int face = rolls.back().to_number<int>();
        EXPECT_GE(face, 1);
        EXPECT_LE(face, 6);
        faces[mover.id()].push_back(face);
        EXPECT_EQ(view.at("moveCount"), move);
    }
    EXPECT_EQ(view.at("status"), "finished");
    EXPECT_EQ(view.at("currentPlayer"), nullptr);
    // The round stays at 5 when the match ends; it does not step on to a sixth.
    EXPECT_EQ(view.at("view").at("state").at("round"), 5);

    const bj::object& scores = view.at("result").at("scores").as_object();
    const bj::array& ranking = view.at("result").at("ranking").as_array();
    // The totals are added up from the faces seen in the answers, so the server's scores are
    // checked against what the players were shown.
    int anna_total = std::accumulate(faces[anna_->id()].begin(), faces[anna_->id()].end(), 0);
    int ben_total = std::accumulate(faces[ben_->id()].begin(), faces[ben_->id()].end(), 0);
    EXPECT_EQ(scores.at(anna_->id()), anna_total);
    EXPECT_EQ(scores.at(ben_->id()), ben_total);
    EXPECT_EQ(view.at("view").at("totals").at(ben_->id()), ben_total);
    // A draw keeps match order.
    EXPECT_EQ(text(ranking[0]), ben_total > anna_total ? ben_->id() : anna_->id());
    // Ben rolled last: Anna is told, Ben sees the answer.
    EXPECT_EQ(notification_codes(server(), anna_->id()).front(), 3);
    // The newest code comes first. Ben's last one is still the turn notice from Anna's fifth roll,
    // since his own final roll sends him nothing.
    EXPECT_EQ(notification_codes(server(), ben_->id()).front(), 2);

    RpcResult history = ben_->call("get_match_history", {{"matchId", view.at("matchId")}});
    const bj::array& turns = history.data.at("history").at("turns").as_array();
    ASSERT_EQ(turns.size(), 10u);
    for (std::size_t i = 0; i < turns.size(); ++i) {
        // Turns alternate from Anna, two to a round. For i = 7 the player is Ben, the round is 7 /
        // 2 + 1 = 4 and the face is his entry at index 3.
        const std::string& player = i % 2 == 0 ? anna_->id() : ben_->id();
        EXPECT_EQ(turns[i], bj::object({{"round", i / 2 + 1},
                                        {"player", player},
                                        {"face", faces[player][i / 2]},
                                        {"clientSeed", ""}}));
    }
    // Code 9 also answers a move made out of turn, as in the refusal table below.
    EXPECT_EQ(anna_->move(view, kRoll).code, 9) << "the match is over";
}

TEST_P(DuelMatch, OfTheSameMoveSentAtOnceOnlyTheAppliedOneNotifies) {
    bj::value view = started();
    std::vector<std::future<RpcResult>> sent;
    for (int i = 0; i < 8; ++i) {
        // std::launch::async gives each move a thread of its own; the default policy could put
        // them off until get() and run them one after another. The threads only read the shared
        // view, which must outlive them.
        sent.push_back(std::async(std::launch::async, [&] { return anna_->move(view, kRoll); }));
    }
    int applied = 0;
    for (auto& answer : sent) {
        RpcResult result = answer.get();
        applied += result.ok() ? 1 : 0;
        // Whoever loses the race gets the answer of a stale move count, code 10, because the
        // winner has already raised the count.
        EXPECT_TRUE(result.ok() || result.code == 10) << result.message;
    }
    EXPECT_EQ(applied, 1);
    EXPECT_EQ(notification_codes(server(), ben_->id()), (std::vector<int>{2, 1})) << "one turn, one invite";
    RpcResult history = ben_->call("get_match_history", {{"matchId", view.at("matchId")}});
    EXPECT_EQ(history.data.at("history").at("turns").as_array().size(), 1u);
}

TEST_P(DuelMatch, RefusedCreationsAndMovesChangeNothing) {
    EXPECT_EQ(anna_->create({}, "duel").code, 3) << "a duel needs an opponent";
    EXPECT_EQ(anna_->create({ben_->id(), "someone"}, "duel").code, 3) << "and only one";
    // Checked before the real match is created, so that an entry left by a refused creation cannot
    // hide behind it.
    EXPECT_TRUE(anna_->call("list_matches").object().at("matches").as_array().empty());

    bj::value view = started();
    // The client is held by reference, so a row names one of the fixture's players without copying
    // it.
    struct Refusal {
        const char* name;
        const MatchClient& by;
        bj::object move;
        long long expected_move_count;
        int code;
    };
    // Each row is wrong in one respect on a fresh match where Anna is on turn and the count is 0.
    // The stale row, for example, has the right player and a proper roll but expects a count of 1.
    const Refusal refusals[] = {
        {"a dice move", *anna_, {{"type", "score"}, {"category", "ones"}}, 0, 3},
        {"no type", *anna_, {}, 0, 3},
        {"a stale move count", *anna_, kRoll, 1, 10},
        {"out of turn", *ben_, kRoll, 0, 9},
    };
    for (const Refusal& refusal : refusals) {
        // The call is put together by hand so that each row can choose its own expectedMoveCount
        // and move.
        RpcResult answer = refusal.by.call("submit_move", {{"matchId", view.at("matchId")},
                                                           {"expectedMoveCount", refusal.expected_move_count},
                                                           {"move", refusal.move}});
        EXPECT_EQ(answer.code, refusal.code) << refusal.name;
        EXPECT_FALSE(answer.message.empty()) << refusal.name;
    }
    // The match read back must equal the answer to its creation in every field, not just in its
    // move count.
    EXPECT_EQ(anna_->get(match_id_of(view)).data, view);
    RpcResult history = anna_->call("get_match_history", {{"matchId", view.at("matchId")}});
    // The history is null, not an empty list, while no move has been applied.
    EXPECT_EQ(history.data.at("history"), nullptr);
}

TOLVANI_ON_EVERY_BACKEND(DuelMatch);

}  // namespace
}  // namespace tolvani::testing
