// Four-in-a-row matches through the real API: whole matches to each kind of line and to a draw, and
// the moves the rules refuse.
#include <gtest/gtest.h>

#include "support/match_client.h"
#include "support/social_setup.h"

namespace tolvani::testing {
namespace {

namespace bj = boost::json;

// Plays four-in-a-row between two clients, Anna and Ben, and checks the JSON answers they get
// back. A test opens a match, feeds it a list of columns that the two drop into by turns, and then
// inspects the last view: turn, board, winner, line and result. Each accepted move returns the
// view that the next move is made from, so the views must be passed on in order. Refusals are
// checked by comparing the match as Anna sees it before and after the attempt.
bj::object drop(int column) {
    return {{"type", "drop"}, {"column", column}};
}

class ConnectFourMatch : public TwoFriendsTest {
  protected:
    Server& server() { return server_->server(); }

    // Anna creates the match, so she is on turn in the view returned. A failed creation is only
    // recorded here, since ASSERT macros cannot be used in a function that returns a value.
    bj::value started() {
        RpcResult created = anna_->create({ben_->id()}, "connect_four");
        EXPECT_TRUE(created.ok()) << created.message;
        return created.data;
    }

    // Drops the columns in turn, Anna first, and gives the view after the last one.
    bj::value played(const std::vector<int>& columns) {
        bj::value view = started();
        for (std::size_t i = 0; i < columns.size(); ++i) {
            const MatchClient& mover = i % 2 == 0 ? *anna_ : *ben_;
            EXPECT_EQ(text(view.at("view").at("turn")), mover.id()) << "before drop " << i;
            RpcResult dropped = mover.move(view, drop(columns[i]));
            EXPECT_TRUE(dropped.ok()) << "drop " << i << ": " << dropped.message;
            // The data of a refused drop is not a view to play on from, so the last good one is
            // returned and the remaining columns are skipped.
            if (!dropped.ok()) {
                return view;
            }
            view = dropped.data;
        }
        return view;
    }

    // The answer must be refused with `code` and leave the match as it was.
    void expect_refused(const MatchClient& by, const bj::value& view, const bj::value& move,
                        long long move_count, int code, const std::string& name) {
        bj::value before = anna_->get(match_id_of(view)).data;
        // The move count is passed explicitly instead of being left to move(), so that a case can
        // send one that no longer fits the match.
        RpcResult answer =
            by.call("submit_move",
                    {{"matchId", view.at("matchId")}, {"expectedMoveCount", move_count}, {"move", move}});
        EXPECT_EQ(answer.code, code) << name;
        EXPECT_FALSE(answer.message.empty()) << name;
        EXPECT_EQ(anna_->get(match_id_of(view)).data, before) << name;
    }
};

// One won match: the columns dropped in order with Anna first, who wins, and the four cells in the
// order the server must list them. An odd number of drops means Anna made the last one, an even
// number Ben.
struct Line {
    const char* name;
    std::vector<int> columns;
    bool anna_wins;
    std::vector<std::pair<int, int>> cells;  // column, row
};

TEST_P(ConnectFourMatch, FourInEveryKindOfLineWin) {
    // In the column case Anna's fourth drop goes to 6, because a fourth disc in column 0 would win
    // before Ben completes column 1. In the rising case the drops of both players build the steps:
    // Anna's discs land on rows 0, 1, 2 and 3 of columns 0 to 3.
    const Line lines[] = {
        {"row", {0, 0, 1, 1, 2, 2, 3}, true, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
        {"column", {0, 1, 0, 1, 0, 1, 6, 1}, false, {{1, 0}, {1, 1}, {1, 2}, {1, 3}}},
        {"rising diagonal", {0, 1, 1, 2, 2, 3, 2, 3, 3, 6, 3}, true, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        {"falling diagonal", {6, 5, 5, 4, 4, 3, 4, 3, 3, 0, 3}, true, {{3, 3}, {4, 2}, {5, 1}, {6, 0}}},
    };
    for (const Line& line : lines) {
        bj::value view = played(line.columns);
        const MatchClient& winner = line.anna_wins ? *anna_ : *ben_;
        const MatchClient& loser = line.anna_wins ? *ben_ : *anna_;
        EXPECT_EQ(view.at("status"), "finished") << line.name;
        EXPECT_EQ(view.at("currentPlayer"), nullptr) << line.name;
        const bj::object& game = view.at("view").as_object();
        EXPECT_EQ(text(game.at("winner")), winner.id()) << line.name;
        EXPECT_EQ(game.at("draw"), false) << line.name;
        EXPECT_EQ(game.at("turn"), nullptr) << line.name;
        bj::array cells;
        for (auto [column, row] : line.cells) {
            cells.push_back(bj::object{{"column", column}, {"row", row}});
        }
        EXPECT_EQ(game.at("winningLine"), cells) << line.name;
        EXPECT_EQ(text(game.at("lastDrop").at("player")), winner.id()) << line.name;
        EXPECT_EQ(game.at("lastDrop").at("column"), line.columns.back()) << line.name;
        EXPECT_EQ(view.at("result").at("ranking"), (bj::array{bj::value(winner.id()), bj::value(loser.id())}))
            << line.name;
        EXPECT_EQ(view.at("result").at("scores").at(winner.id()), 1) << line.name;
        EXPECT_EQ(view.at("result").at("scores").at(loser.id()), 0) << line.name;
        // The winner dropped last, so the loser would be next, and column 4 still has room in all
        // four matches. With the current move count sent as well, the end of the match is the only
        // reason left to refuse.
        expect_refused(loser, view, drop(4), view.at("moveCount").to_number<long long>(), 9,
                       std::string(line.name) + ": a drop after the end");
    }
}

TEST_P(ConnectFourMatch, TheBoardAndTheHistoryShowEveryDrop) {
    bj::value view = started();
    EXPECT_EQ(text(view.at("currentPlayer")), anna_->id()) << "the creator begins";
    // This refers into view, so it must not be used once view is reassigned by the drops below.
    const bj::object& empty = view.at("view").as_object();
    EXPECT_EQ(empty.at("lastDrop"), nullptr);
    EXPECT_EQ(empty.at("winner"), nullptr);
    EXPECT_EQ(empty.at("winningLine"), nullptr);
    EXPECT_EQ(empty.at("draw"), false);
    EXPECT_EQ(notification_codes(server(), ben_->id()), std::vector<int>{1});

    view = anna_->move(view, drop(3)).data;
    view = ben_->move(view, drop(3)).data;
    const bj::array& rows = view.at("view").at("board").as_array();
    ASSERT_EQ(rows.size(), 6u);
    const bj::value a = bj::value(anna_->id());
    const bj::value b = bj::value(ben_->id());
    EXPECT_EQ(rows[0], (bj::array{nullptr, nullptr, nullptr, a, nullptr, nullptr, nullptr}))
        << "row 0 is the bottom";
    EXPECT_EQ(rows[1], (bj::array{nullptr, nullptr, nullptr, b, nullptr, nullptr, nullptr}));
    EXPECT_EQ(rows[5].as_array().size(), 7u);
    // The second disc in column 3 rests on Anna's, hence row 1.
    EXPECT_EQ(view.at("view").at("lastDrop"),
              (bj::object{{"player", ben_->id()}, {"column", 3}, {"row", 1}}));
    EXPECT_EQ(text(view.at("view").at("turn")), anna_->id());
    EXPECT_EQ(notification_codes(server(), anna_->id()).front(), 2) << "Anna is told it is her turn";

    RpcResult history = ben_->call("get_match_history", {{"matchId", view.at("matchId")}});
    EXPECT_EQ(history.data.at("history"), bj::parse(R"({"drops": [{"player": ")" + anna_->id() +
                                                    R"(", "column": 3, "row": 0}, {"player": ")" +
                                                    ben_->id() + R"(", "column": 3, "row": 1}]})"));

    // Cancelling ends the turn but is not a draw: the discs stay, and draw remains false although
    // nobody has won.
    RpcResult cancelled = ben_->cancel(match_id_of(view));
    ASSERT_TRUE(cancelled.ok()) << cancelled.message;
    EXPECT_EQ(cancelled.data.at("view").at("turn"), nullptr);
    EXPECT_EQ(cancelled.data.at("view").at("board"), view.at("view").at("board")) << "the board stays";
    EXPECT_EQ(cancelled.data.at("view").at("draw"), false);
}

TEST_P(ConnectFourMatch, AFullBoardWithoutALineIsADraw) {
    // The 42 drops fill 7 columns of 6 rows, six in each column. A line completed on the way would
    // end the match and get the next drop refused, so reaching the end also shows that none was
    // made earlier.
    bj::value view = played({6, 4, 6, 2, 3, 0, 0, 2, 1, 6, 6, 2, 4, 6, 4, 5, 3, 6, 1, 5, 1,
                             3, 0, 5, 2, 1, 2, 0, 2, 3, 5, 4, 1, 1, 4, 3, 5, 4, 3, 5, 0, 0});
    EXPECT_EQ(view.at("status"), "finished");
    EXPECT_EQ(view.at("moveCount"), 42);
    const bj::object& game = view.at("view").as_object();
    EXPECT_EQ(game.at("draw"), true);
    EXPECT_EQ(game.at("winner"), nullptr);
    EXPECT_EQ(game.at("winningLine"), nullptr);
    EXPECT_EQ(view.at("result").at("scores").at(anna_->id()), 0);
    EXPECT_EQ(view.at("result").at("scores").at(ben_->id()), 0);
    EXPECT_EQ(notification_codes(server(), anna_->id()).front(), 3) << "Ben dropped last: Anna is told";
    RpcResult history = anna_->call("get_match_history", {{"matchId", view.at("matchId")}});
    EXPECT_EQ(history.data.at("history").at("drops").as_array().size(), 42u);
}

TEST_P(ConnectFourMatch, RefusedMovesChangeNothing) {
    EXPECT_EQ(anna_->create({}, "connect_four").code, 3) << "it needs an opponent";
    EXPECT_EQ(anna_->create({ben_->id(), "someone"}, "connect_four").code, 3) << "and only one";

    // Column 0 full after six drops, Anna on turn.
    bj::value view = played({0, 0, 0, 0, 0, 0});
    // Six discs alternate in column 0, so it is full without four of one player in a row, and the
    // even count puts Anna on turn. The table below relies on that, so the test stops here if it
    // is not so.
    ASSERT_EQ(text(view.at("currentPlayer")), anna_->id());
    // One attempt on the position above, whose current move count is 6. The clients are held by
    // reference and belong to the fixture.
    struct Refusal {
        const char* name;
        const MatchClient& by;
        bj::value move;
        long long move_count;
        int code;
    };
    // Code 3 goes with moves that are malformed or name a column outside 0 to 6, code 9 with
    // well-formed drops the position does not allow, and code 10 with an outdated count. Ben's
    // drop in column 7 breaks two rules and must give 3, so the form is judged before the turn.
    // The stale case is otherwise a legal drop by Anna, which leaves the count 5 as its only
    // fault.
    const Refusal refusals[] = {
        {"a dice move", *anna_, bj::object{{"type", "roll"}}, 6, 3},
        {"no type", *anna_, bj::object{{"column", 2}}, 6, 3},
        {"no column", *anna_, bj::object{{"type", "drop"}}, 6, 3},
        {"a column as text", *anna_, bj::object{{"type", "drop"}, {"column", "2"}}, 6, 3},
        {"a column left of the board", *anna_, drop(-1), 6, 3},
        {"a column right of the board", *anna_, drop(7), 6, 3},
        {"a fraction of a column", *anna_, bj::object{{"type", "drop"}, {"column", 2.5}}, 6, 3},
        {"malformed even out of turn", *ben_, drop(7), 6, 3},
        {"a full column", *anna_, drop(0), 6, 9},
        {"out of turn", *ben_, drop(2), 6, 9},
        {"a stale move count", *anna_, drop(2), 5, 10},
    };
    for (const Refusal& refusal : refusals) {
        expect_refused(refusal.by, view, refusal.move, refusal.move_count, refusal.code, refusal.name);
    }
    // The history is fetched by a separate call from the view compared after each refusal, so it
    // is checked on its own for stray drops.
    RpcResult history = anna_->call("get_match_history", {{"matchId", view.at("matchId")}});
    EXPECT_EQ(history.data.at("history").at("drops").as_array().size(), 6u);
}

// GoogleTest runs TEST_P bodies only for the parameters a suite is instantiated with, so a new
// fixture needs a line like this for its tests to run.
TOLVANI_ON_EVERY_BACKEND(ConnectFourMatch);

}  // namespace
}  // namespace tolvani::testing
