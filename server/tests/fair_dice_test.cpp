#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "fairness/fairness.h"
#include "support/match_client.h"

namespace tolvani::testing {
namespace {
namespace bj = boost::json;

const std::vector<std::string> kCategoryKeys = {
    "ones",     "twos",      "threes",        "fours",         "fives",    "sixes", "threeKind",
    "fourKind", "fullHouse", "smallStraight", "largeStraight", "fiveKind", "chance"};

struct Verified {
    int status = -1;
    std::string output;
};

// tolvani-verify run on `history` written to a file, as a player would run it.
Verified verify(const TempFolder& folder, const bj::value& history) {
    std::filesystem::path file = folder.path() / "history.json";
    std::ofstream(file) << bj::serialize(history);
    std::string command = std::string("'") + TOLVANI_VERIFY_BINARY + "' '" + file.string() + "' 2>&1";
    Verified verified;
    FILE* pipe = popen(command.c_str(), "r");
    char buffer[4096];
    while (std::size_t read = fread(buffer, 1, sizeof buffer, pipe)) {
        verified.output.append(buffer, read);
    }
    int status = pclose(pipe);
    verified.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return verified;
}

class FairDice : public TwoFriendsTest {
  protected:
    // Checks every answer of the match: the commitment never changes and the seed stays hidden until
    // the end.
    bj::value checked(const RpcResult& answer) {
        EXPECT_EQ(answer.code, 0) << answer.message;
        const bj::value& fairness = answer.data.at("fairness");
        EXPECT_EQ(fairness.at("commitment"), bj::value(commitment_));
        const bj::value* status = answer.data.as_object().if_contains("status");
        if (status && *status == "active") {
            EXPECT_EQ(fairness.at("seed"), nullptr);
        }
        return answer.data;
    }

    // One turn: a roll with a client seed, a second roll keeping the first two dice without one (as
    // an older app sends it), a score.
    bj::value play_turn(const MatchClient& player, bj::value view, const std::string& category) {
        bj::object roll{
            {"type", "roll"}, {"hold", bj::array(5, false)}, {"clientSeed", fairness::new_client_seed()}};
        client_seeds_.push_back(std::string(roll.at("clientSeed").as_string()));
        view = checked(player.move(view, roll));
        view = checked(player.roll(view, {true, true, false, false, false}));
        client_seeds_.push_back("");
        return checked(player.score(view, category));
    }

    std::string commitment_;
    std::vector<std::string> client_seeds_;
    TempFolder folder_;
};

TEST_P(FairDice, CommitmentHoldsAndTheRevealedSeedChecksEveryRoll) {
    RpcResult created = anna_->create({ben_->id()});
    ASSERT_EQ(created.code, 0) << created.message;
    commitment_ = std::string(created.data.at("fairness").at("commitment").as_string());
    ASSERT_TRUE(fairness::is_hex(commitment_, 32));
    bj::value view = checked(created);
    EXPECT_EQ(anna_->move(view, {{"type", "roll"}, {"hold", bj::array(5, false)}, {"clientSeed", "0A"}}).code,
              3);

    for (const std::string& category : kCategoryKeys) {
        view = play_turn(*anna_, view, category);
        view = play_turn(*ben_, view, category);
    }
    ASSERT_EQ(view.at("status"), "finished");
    std::string seed(view.at("fairness").at("seed").as_string());
    EXPECT_EQ(fairness::commitment(seed), commitment_);
    EXPECT_EQ(checked(ben_->get(match_id_of(view))).at("fairness").at("seed"), bj::value(seed));

    bj::value history = checked(ben_->call("get_match_history", {{"matchId", view.at("matchId")}}));
    bj::array& turns = history.at("history").at("turns").as_array();
    EXPECT_EQ(turns[3].at("rolls").at(0).at("clientSeed"), bj::value(client_seeds_[6]));
    Verified fair = verify(folder_, history);
    EXPECT_EQ(fair.status, 0) << fair.output;
    EXPECT_NE(fair.output.find("Alle 52 Würfe stimmen."), std::string::npos) << fair.output;

    bj::value changed_die = history;
    bj::value& die =
        changed_die.at("history").at("turns").at(4).at("rolls").at(1).at("dice").as_array().at(4);
    die = die.to_number<int>() % 6 + 1;
    Verified tampered = verify(folder_, changed_die);
    EXPECT_EQ(tampered.status, 1) << tampered.output;
    EXPECT_NE(tampered.output.find("Wurf 10 stimmt nicht."), std::string::npos) << tampered.output;

    bj::value other_seed = history;
    other_seed.at("fairness").as_object()["seed"] = fairness::new_seed();
    Verified mismatched = verify(folder_, other_seed);
    EXPECT_EQ(mismatched.status, 1) << mismatched.output;
    EXPECT_NE(mismatched.output.find("passt NICHT zur Zusage"), std::string::npos) << mismatched.output;
}

TEST_P(FairDice, MatchesFromBeforeCommitmentsShowNothing) {
    RpcResult created = anna_->create({ben_->id()});
    ASSERT_EQ(created.code, 0) << created.message;
    std::string match_id = match_id_of(created.data);
    // As the migration leaves a match that was created before it.
    auto forget_seed = [&](soci::session& session) {
        session << "UPDATE matches SET fairness_seed = NULL WHERE id = :id", soci::use(match_id);
    };
    server_->server().database().with_session(forget_seed);
    RpcResult rolled = anna_->roll(anna_->get(match_id).data);
    ASSERT_EQ(rolled.code, 0) << rolled.message;
    EXPECT_EQ(rolled.data.at("fairness"), nullptr);
    EXPECT_EQ(anna_->cancel(match_id).data.at("fairness"), nullptr);

    RpcResult history = anna_->call("get_match_history", {{"matchId", match_id}});
    EXPECT_EQ(history.data.at("fairness"), nullptr);
    Verified older = verify(folder_, history.data);
    EXPECT_EQ(older.status, 1) << older.output;
    EXPECT_NE(older.output.find("vor den Zusagen"), std::string::npos) << older.output;
}

TOLVANI_ON_EVERY_BACKEND(FairDice);

}  // namespace
}  // namespace tolvani::testing
