/*
 * Plays matches through the real API and gives their histories to the tolvani-verify program,
 * judging it by exit status and German output. The FairDice fixture keeps the commitment from
 * creation and compares later answers with it, so commitment_ must be set before checked() is
 * used. play_turn() records the client seeds in the order of the rolls, which lets the history be
 * compared with them. The program either reads a history from a file or fetches it from a server
 * with a token from its environment. It exits with 0 when the rolls match, 1 when they do not or
 * cannot be checked, and 2 when it gets no history.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "fairness/fairness.h"
#include "support/command_line.h"
#include "support/match_client.h"
#include "testing/test_certificates.h"

namespace tolvani::testing {
namespace {
namespace bj = boost::json;

// Each player scores every key once, so this list sets the length of a full match: 13 turns each,
// 26 in all.
const std::vector<std::string> kCategoryKeys = {
    "ones",     "twos",      "threes",        "fours",         "fives",    "sixes", "threeKind",
    "fourKind", "fullHouse", "smallStraight", "largeStraight", "fiveKind", "chance"};

// tolvani-verify run on `history` written to a file, as a player would run it.
CommandResult verify(const TempFolder& folder, const bj::value& history) {
    std::filesystem::path file = folder.path() / "history.json";
    // The unnamed stream closes at the end of this statement, so the file is complete before the
    // program starts. A second call in the same folder overwrites the first history.
    std::ofstream(file) << bj::serialize(history);
    // The quotes keep a path with spaces together as one argument.
    return run_command(std::string("'") + TOLVANI_VERIFY_BINARY + "' '" + file.string() + "'");
}

// tolvani-verify asking the server for the history with `token`, and the further options.
CommandResult verify_from_server(const std::string& token, const std::string& arguments) {
    // The token travels in the environment and not among the arguments. The arguments are appended
    // without quotes, so that they split into separate options.
    return run_command("TOLVANI_ACCESS_TOKEN='" + token + "' '" + TOLVANI_VERIFY_BINARY + "' " + arguments);
}

// gtest builds a new fixture for each test, so the commitment and the seed list start empty every
// time.
class FairDice : public TwoFriendsTest {
  protected:
    // Checks every answer of the match: the commitment never changes and the seed stays hidden until
    // the end.
    bj::value checked(const RpcResult& answer) {
        EXPECT_EQ(answer.code, 0) << answer.message;
        const bj::value& fairness = answer.data.at("fairness");
        EXPECT_EQ(fairness.at("commitment"), bj::value(commitment_));
        // if_contains gives null when there is no status instead of throwing, so an answer without
        // one is checked for its commitment only.
        const bj::value* status = answer.data.as_object().if_contains("status");
        if (status && *status == "active") {
            EXPECT_EQ(fairness.at("seed"), nullptr);
        }
        return answer.data;
    }

    // One turn: a roll with a client seed, a second roll keeping the first two dice without one (as
    // an older app sends it), a score.
    bj::value play_turn(const MatchClient& player, bj::value view, const std::string& category) {
        // Five times false: no die is held on the first roll of a turn.
        bj::object roll{
            {"type", "roll"}, {"hold", bj::array(5, false)}, {"clientSeed", fairness::new_client_seed()}};
        client_seeds_.push_back(std::string(roll.at("clientSeed").as_string()));
        view = checked(player.move(view, roll));
        view = checked(player.roll(view, {true, true, false, false, false}));
        // The second roll sends no client seed, and an empty entry stands for it. Every roll thus
        // has its place in the list, two to a turn.
        client_seeds_.push_back("");
        return checked(player.score(view, category));
    }

    std::string commitment_;
    // One entry per roll in match order: roll r of turn t, both counted from 0, is at index 2 * t
    // + r.
    std::vector<std::string> client_seeds_;
    TempFolder folder_;
};

TEST_P(FairDice, CommitmentHoldsAndTheRevealedSeedChecksEveryRoll) {
    RpcResult created = anna_->create({ben_->id()});
    ASSERT_EQ(created.code, 0) << created.message;
    // Taken from the raw answer, because checked() already needs it on the next use.
    commitment_ = std::string(created.data.at("fairness").at("commitment").as_string());
    ASSERT_TRUE(fairness::is_hex(commitment_, 32));
    bj::value view = checked(created);
    // Apart from its client seed this roll is built like the first one in play_turn(). The loop
    // below goes on from the same view, so the refusal must leave the match and its move count as
    // they were.
    EXPECT_EQ(anna_->move(view, {{"type", "roll"}, {"hold", bj::array(5, false)}, {"clientSeed", "0A"}}).code,
              3);

    for (const std::string& category : kCategoryKeys) {
        view = play_turn(*anna_, view, category);
        view = play_turn(*ben_, view, category);
    }
    ASSERT_EQ(view.at("status"), "finished");
    std::string seed(view.at("fairness").at("seed").as_string());
    // The commitment is worked out again from the revealed seed and must equal the one announced
    // before the first roll.
    EXPECT_EQ(fairness::commitment(seed), commitment_);
    EXPECT_EQ(checked(ben_->get(match_id_of(view))).at("fairness").at("seed"), bj::value(seed));

    bj::value history = checked(ben_->call("get_match_history", {{"matchId", view.at("matchId")}}));
    bj::array& turns = history.at("history").at("turns").as_array();
    // Turn 3 is Ben's second, after Anna, Ben and Anna. Its first roll has index 2 * 3 + 0 = 6 in
    // the list of client seeds.
    EXPECT_EQ(turns[3].at("rolls").at(0).at("clientSeed"), bj::value(client_seeds_[6]));
    CommandResult fair = verify(folder_, history);
    EXPECT_EQ(fair.status, 0) << fair.output;
    // 13 categories, 2 players and 2 rolls a turn make 52 rolls.
    EXPECT_NE(fair.output.find("Alle 52 Würfe stimmen."), std::string::npos) << fair.output;

    bj::value changed_die = history;
    // Four turns of two rolls come before turn 4, so its second roll is the tenth of the match,
    // the number the program must name. The last die is one that this roll did not hold.
    bj::value& die =
        changed_die.at("history").at("turns").at(4).at("rolls").at(1).at("dice").as_array().at(4);
    // Gives another valid face every time, 3 becoming 4 and 6 becoming 1. The program must
    // therefore notice a wrong die, not an impossible one.
    die = die.to_number<int>() % 6 + 1;
    CommandResult tampered = verify(folder_, changed_die);
    EXPECT_EQ(tampered.status, 1) << tampered.output;
    EXPECT_NE(tampered.output.find("Wurf 10 stimmt nicht."), std::string::npos) << tampered.output;

    // Only the seed is exchanged. The old commitment stays, so the two no longer belong together.
    bj::value other_seed = history;
    other_seed.at("fairness").as_object()["seed"] = fairness::new_seed();
    CommandResult mismatched = verify(folder_, other_seed);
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
    // These answers do not go through checked(), which would look for a commitment inside a
    // fairness value that is null here.
    RpcResult rolled = anna_->roll(anna_->get(match_id).data);
    ASSERT_EQ(rolled.code, 0) << rolled.message;
    EXPECT_EQ(rolled.data.at("fairness"), nullptr);
    // Ending the match has no seed to reveal, so fairness stays null.
    EXPECT_EQ(anna_->cancel(match_id).data.at("fairness"), nullptr);

    RpcResult history = anna_->call("get_match_history", {{"matchId", match_id}});
    EXPECT_EQ(history.data.at("fairness"), nullptr);
    CommandResult older = verify(folder_, history.data);
    // A history that cannot be checked must not pass for a fair one, hence 1 and not 0.
    EXPECT_EQ(older.status, 1) << older.output;
    EXPECT_NE(older.output.find("vor den Zusagen"), std::string::npos) << older.output;
}

// A match ended early reveals its seed too: its rolls, held dice among them, can be checked.
TEST_P(FairDice, TheToolTakesTheHttpBodyAndSaysWhatItCannotCheck) {
    RpcResult created = anna_->create({ben_->id()});
    commitment_ = std::string(created.data.at("fairness").at("commitment").as_string());
    bj::value view = checked(anna_->roll(checked(created)));
    // Holds the first and fourth dice, so the history has a roll in which only three dice are new.
    view = checked(anna_->roll(view, {true, false, false, true, false}));
    std::string match_id = match_id_of(view);
    // The match must end here: while it is active its seed is hidden, and the program would have
    // nothing to check the rolls with.
    ASSERT_EQ(anna_->cancel(match_id).code, 0);
    bj::value history = checked(ben_->call("get_match_history", {{"matchId", match_id}}));
    bj::value without_match_id = history;
    without_match_id.as_object().erase("matchId");

    struct Case {
        const char* name;
        bj::value input;
        int status;
        std::string says;
    };
    // The second row wraps the same history as a JSON string under payload, and the program must
    // unwrap it. The last row still has its seed and its rolls but lacks the match id, without
    // which they cannot be checked.
    const std::vector<Case> cases = {
        {"MatchHistory", history, 0, "Alle 2 Würfe stimmen."},
        {"HttpBody", bj::object{{"payload", bj::serialize(history)}}, 0, "Alle 2 Würfe stimmen."},
        {"NoMatchId", without_match_id, 1, "lassen sich nicht prüfen"},
    };
    for (const Case& c : cases) {
        CommandResult verified = verify(folder_, c.input);
        EXPECT_EQ(verified.status, c.status) << c.name << "\n" << verified.output;
        EXPECT_NE(verified.output.find(c.says), std::string::npos) << c.name << "\n" << verified.output;
        // The capitals mark a seed that breaks its commitment. The search minds case, so the small
        // "nicht" of the last row does not count.
        EXPECT_EQ(verified.output.find("NICHT"), std::string::npos) << c.name << "\n" << verified.output;
    }
}

TEST_P(FairDice, TheToolAsksTheServerWithTheTokenOfAPlayer) {
    RpcResult created = anna_->create({ben_->id()});
    std::string match_id = match_id_of(created.data);
    // A single roll is enough to have something to check; the first row below expects exactly one.
    ASSERT_TRUE(anna_->roll(created.data).ok());
    ASSERT_EQ(anna_->cancel(match_id).code, 0);
    std::string server = "--server http://127.0.0.1:" + std::to_string(server_->port());
    TestUser outsider = server_->sign_up();

    struct Case {
        const char* name;
        std::string token;
        std::string match_id;
        int status;
        std::string says;
    };
    // Status 2 sets these refusals apart from a failed check. An unknown match and a match of
    // other players are refused with the same words.
    const std::vector<Case> cases = {
        {"Player", ben_->user().token, match_id, 0, "Alle 1 Würfe stimmen."},
        {"NoToken", "", match_id, 2, "TOLVANI_ACCESS_TOKEN"},
        {"UnknownMatch", ben_->user().token, "00000000-0000-0000-0000-000000000000", 2, "lehnt ab"},
        {"NotAPlayer", outsider.token, match_id, 2, "lehnt ab"},
    };
    for (const Case& c : cases) {
        CommandResult verified = verify_from_server(c.token, server + " --match " + c.match_id);
        EXPECT_EQ(verified.status, c.status) << c.name << "\n" << verified.output;
        EXPECT_NE(verified.output.find(c.says), std::string::npos) << c.name << "\n" << verified.output;
    }
}

TOLVANI_ON_EVERY_BACKEND(FairDice);

// A server whose certificate comes from a private authority: --ca-file names the authority to trust.
TEST(VerifyOverTls, TrustsTheAuthorityItIsGiven) {
    TempFolder folder;
    TestAuthority authority;
    std::filesystem::path authority_file = folder.path() / "authority.pem";
    authority.write_certificate(authority_file);
    CertificateFiles files{folder.path() / "server.pem", folder.path() / "server.key"};
    // The certificate is issued before the server is built, because the server's configuration
    // points to these files.
    authority.issue("localhost", files);
    TestServer server(Backend::kSqlite, [&](Config& config) {
        config.tls_certificate_file = files.certificate;
        config.tls_key_file = files.key;
    });
    // The address says localhost because the certificate was issued for that name. The match need
    // not exist, as neither run gets as far as a history.
    std::string arguments = "--server https://localhost:" + std::to_string(server.port()) + " --match m";

    // Both runs exit with 2, so only the text shows whether the connection failed or the server
    // answered.
    CommandResult untrusted = verify_from_server("kein-token", arguments);
    EXPECT_EQ(untrusted.status, 2) << untrusted.output;
    EXPECT_NE(untrusted.output.find("nicht erreichbar"), std::string::npos) << untrusted.output;
    // The server is reached and refuses the token: the connection was trusted.
    CommandResult trusted =
        verify_from_server("kein-token", arguments + " --ca-file " + authority_file.string());
    EXPECT_EQ(trusted.status, 2) << trusted.output;
    EXPECT_NE(trusted.output.find("lehnt ab"), std::string::npos) << trusted.output;
}

}  // namespace
}  // namespace tolvani::testing
