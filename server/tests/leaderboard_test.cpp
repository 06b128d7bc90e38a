// Leaderboards: the "best" operator, ranks with ties, and owner records outside the top.
#include <gtest/gtest.h>

#include "support/test_server.h"

namespace tolvani::testing {
namespace {

namespace bj = boost::json;

// Checks a board by writing scores straight through the server's own social object and reading
// them back over HTTP as a signed-in user. Both helpers use the board "dice_solo", so a test only
// names the player, the score and the query. The tests compare the order of owners, their ranks,
// and the separate owner_records list, which answers for the players asked for by id.
class Leaderboards : public ServerTest {
  protected:
    void write(const TestUser& owner, long long score) {
        // The write runs on the session that with_transaction hands in, so it is part of that
        // transaction.
        auto work = [&](soci::session& session) {
            server_->server().social().write_best_score(session, "dice_solo", owner.id, score);
        };
        server_->server().database().with_transaction(work);
    }

    HttpAnswer list(const std::string& query, const TestUser& caller) {
        return server_->http().get("/v1/leaderboards/dice_solo" + query, caller.token);
    }
};

// Keeps the order of the answer, so that comparing with a plain list of ids also checks the
// ranking.
std::vector<std::string> owners_of(const bj::value& records) {
    std::vector<std::string> owners;
    for (const bj::value& record : records.as_array()) {
        owners.push_back(text(record.at("owner_id")));
    }
    return owners;
}

TEST_P(Leaderboards, BestScoresRankedWithTiesByWhoReachedThemFirst) {
    TestUser anna = server_->sign_up("anna");
    TestUser bob = server_->sign_up("bob");
    TestUser cara = server_->sign_up("cara");
    TestUser dora = server_->sign_up("dora");
    // Cara reaches 200 before Anna does, which must put her at rank 2 and Anna at rank 3.
    write(cara, 200);
    write(bob, 250);
    write(anna, 200);
    write(dora, 90);
    write(bob, 100);   // lower: keeps 250
    write(cara, 200);  // equal: keeps the earlier time

    HttpAnswer top = list("?limit=3&owner_ids=" + dora.id + "&owner_ids=" + anna.id, anna);
    ASSERT_EQ(top.status, 200u) << top.body;
    EXPECT_EQ(owners_of(top.json.at("records")), (std::vector<std::string>{bob.id, cara.id, anna.id}));
    const bj::array& records = top.json.at("records").as_array();
    EXPECT_EQ(records[0].at("score"), 250);
    EXPECT_EQ(records[1].at("rank"), 2);
    EXPECT_EQ(records[2].at("rank"), 3);

    // In the order of the query, not by rank: Dora (4) was asked for before Anna (3). Anna is here
    // although she is also among the top three.
    const bj::array& owners = top.json.at("owner_records").as_array();
    ASSERT_EQ(owners.size(), 2u);
    EXPECT_EQ(owners[0].at("owner_id"), dora.id.c_str());
    EXPECT_EQ(owners[0].at("rank"), 4) << "outside the top three, with its place";
    EXPECT_EQ(owners[0].at("score"), 90);
    EXPECT_EQ(owners[1].at("rank"), 3);

    // Higher than her own 90 and Bob's 250, so the record is replaced and she leads.
    write(dora, 300);
    EXPECT_EQ(owners_of(list("?limit=1", anna).json.at("records")), std::vector<std::string>{dora.id});
}

TEST_P(Leaderboards, EmptyBoardsAndBadQueries) {
    TestUser anna = server_->sign_up("anna");
    HttpAnswer empty = list("?owner_ids=" + anna.id, anna);
    ASSERT_EQ(empty.status, 200u);
    EXPECT_TRUE(empty.json.at("records").as_array().empty());
    EXPECT_TRUE(empty.json.at("owner_records").as_array().empty());
    // One number too low, one too high and one word: each is refused with code 3, not brought into
    // range.
    for (const char* query : {"?limit=0", "?limit=101", "?limit=ten"}) {
        EXPECT_EQ(list(query, anna).code(), 3) << query;
    }
    EXPECT_EQ(server_->http().get("/v1/leaderboards/Dice%20Solo", anna.token).code(), 3);
    EXPECT_EQ(server_->http().post("/v1/leaderboards/dice_solo", bj::object{{"score", 1}}, anna.token).code(),
              12)
        << "clients cannot write scores";
}

TOLVANI_ON_EVERY_BACKEND(Leaderboards);

}  // namespace
}  // namespace tolvani::testing
