/*
 * Pins the dice scheme to fixed results and tests the history check built on it. The vectors fix
 * exact faces and commitments, so any change to labels, separators or byte order shows up as a
 * failure. The history tests start from a history that passes, alter a copy and look at which roll
 * or which seed state is reported.
 */
#include "fairness/fairness.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "fairness/history_check.h"

namespace tolvani::fairness {
namespace {

constexpr std::string_view kZeros = "0000000000000000000000000000000000000000000000000000000000000000";
// The bytes 0 to 31 in order, which makes a slip in decoding or byte order change the result, as a
// seed of equal bytes would not.
constexpr std::string_view kCounting = "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";
constexpr std::string_view kOnes = "ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff";
constexpr std::string_view kMatch = "5b0c1a52-3f0e-4c41-9a57-2d7f7e0c9b11";

// Joins the faces into one string, so that a failure prints readable text. It works only for
// single digits, which faces 1 to 6 are.
std::string faces_text(const std::vector<int>& faces) {
    std::string text;
    for (int face : faces) {
        text += static_cast<char>('0' + face);
    }
    return text;
}

// The vectors of docs/fairness.md, computed apart from this code from the scheme's description.
struct Vector {
    // The cases below fill the fields by position, so their order matters. The views point to
    // string literals, which outlive the tests.
    std::string_view seed, match_id;
    long long moves_before;
    std::string_view client_seed;
    std::size_t count;
    std::string_view faces;
};

class FacesVectors : public ::testing::TestWithParam<Vector> {};

TEST_P(FacesVectors, GiveTheDocumentedFaces) {
    const Vector& vector = GetParam();
    EXPECT_EQ(faces_text(
                  faces(vector.seed, vector.match_id, vector.moves_before, vector.client_seed, vector.count)),
              vector.faces);
}

// The second, third and fourth cases differ only in the move count or the client seed, so they
// show that each of these changes the dice. The 40-face case begins with the second case's 66321:
// asking for more faces extends a draw without altering its start.
INSTANTIATE_TEST_SUITE_P(
    Documented, FacesVectors,
    ::testing::Values(Vector{kZeros, "m", 0, "", 5, "62643"}, Vector{kCounting, kMatch, 0, "", 5, "66321"},
                      Vector{kCounting, kMatch, 1, "", 5, "14155"},
                      Vector{kCounting, kMatch, 0, "00112233445566778899aabbccddeeff", 5, "31614"},
                      Vector{kOnes, kMatch, 38, "0f1e2d3c4b5a69788796a5b4c3d2e1f0", 5, "46651"},
                      // The fifth byte is 253 and is skipped.
                      Vector{kCounting, "reject", 11, "", 5, "25341"},
                      Vector{kCounting, "duel-match", 7, "", 1, "4"},
                      // More faces than one block gives.
                      Vector{kCounting, kMatch, 0, "", 40, "6632131263166344634616444651355312262234"}));

TEST(Commitment, IsTheLabelledHashOfTheSeed) {
    EXPECT_EQ(commitment(kZeros), "8523ccebe53c0fb460418dffe9a54e81c17daa57f60ad829902cfca9e15071f0");
    EXPECT_EQ(commitment(kCounting), "5ff1bbbd1d9aba7c9fb0a52887ecee3a696ec9c39bce24a6e3cde9e9878feb74");
    EXPECT_EQ(commitment(kOnes), "8bd769f7703d2647a061fa8d1aa1834f8e5320bae0031ef05af0009b83650aad");
    EXPECT_EQ(commitment("00"), std::nullopt);
    // The replacement keeps the length at 64, so the capital is the only thing wrong with this
    // seed.
    EXPECT_EQ(commitment(std::string(kCounting).replace(0, 1, "A")), std::nullopt) << "lowercase only";
}

TEST(ClientSeed, IsEmptyOrSixteenBytesOfLowercaseHex) {
    EXPECT_TRUE(is_client_seed(""));
    EXPECT_TRUE(is_client_seed(new_client_seed()));
    // In turn: 31 digits, a character that is no hex digit, and capitals. Only the first has the
    // wrong length.
    EXPECT_FALSE(is_client_seed("00112233445566778899aabbccddeef"));
    EXPECT_FALSE(is_client_seed("00112233445566778899aabbccddeefg"));
    EXPECT_FALSE(is_client_seed("00112233445566778899AABBCCDDEEFF"));
    EXPECT_TRUE(is_hex(new_seed(), kSeedBytes));
}

// 600,000 dice of one seed: 120,000 rolls of five. With five degrees of freedom, chi-square stays
// below 20.52 in all but one of a thousand fair samples; the seed is fixed, so the outcome is too.
TEST(Faces, AreUniform) {
    // Seven counters let a face index its own count. Index 0 must stay empty, and at() throws for
    // a face above 6.
    std::array<long long, 7> counts{};
    for (long long moves = 0; moves < 120'000; ++moves) {
        for (int face : faces(kCounting, kMatch, moves, "", 5)) {
            ++counts.at(face);
        }
    }
    const double expected = 600'000.0 / 6;
    double chi_square = 0;
    for (int face = 1; face <= 6; ++face) {
        // Each face is expected 100,000 times, so a count of 100,300 adds 300 * 300 / 100,000 =
        // 0.9 to the sum.
        chi_square += (counts[face] - expected) * (counts[face] - expected) / expected;
    }
    EXPECT_EQ(counts[0], 0);
    EXPECT_LT(chi_square, 20.52);
}

// A two-turn history rolled from kCounting: a first roll, a second roll holding two dice, a score;
// then the next player's first roll.
History fair_history() {
    History history{std::string(kMatch), *commitment(kCounting), std::string(kCounting), {}};
    // "aa" is shorter than a client seed that is_client_seed accepts, but faces() takes the text
    // as it comes, so short ones do here.
    std::vector<int> first = faces(kCounting, kMatch, 0, "aa", 5);
    std::vector<int> second = faces(kCounting, kMatch, 1, "", 5);
    // The dice copied here must be the ones marked as held below, the first and the fourth;
    // otherwise the history would not match its own seed.
    second[0] = first[0];
    second[3] = first[3];
    // The two rolls are moves 0 and 1 and the score is move 2, so three moves lie before this
    // roll.
    std::vector<int> next = faces(kCounting, kMatch, 3, "bb", 5);
    history.turns = {TurnEntry{{RollEntry{first, std::vector<bool>(5, false), "aa"},
                                RollEntry{second, {true, false, false, true, false}, ""}},
                               true},
                     TurnEntry{{RollEntry{next, std::vector<bool>(5, false), "bb"}}, false}};
    return history;
}

TEST(HistoryCheck, NamesTheRollThatDoesNotMatch) {
    History history = fair_history();
    Verdict fair = check(history);
    EXPECT_TRUE(fair.all_match());
    ASSERT_EQ(fair.rolls.size(), 3u);
    EXPECT_EQ(fair.rolls[2].moves_before, 3) << "the score is a move too";

    History changed_die = history;
    // Moves the die to the next face, with 6 wrapping to 1, so the new face is valid and always
    // differs from the old one.
    changed_die.turns[1].rolls[0].dice[2] = changed_die.turns[1].rolls[0].dice[2] % 6 + 1;
    EXPECT_FALSE(check(changed_die).all_match());
    // Rolls are numbered through the whole match, so the second turn's first roll is number 3.
    EXPECT_EQ(check(changed_die).first_mismatch()->number, 3);

    History changed_held = history;
    changed_held.turns[0].rolls[1].dice[0] = changed_held.turns[0].rolls[1].dice[0] % 6 + 1;
    EXPECT_EQ(check(changed_held).first_mismatch()->number, 2) << "a held die keeps its face";

    History changed_client_seed = history;
    // Only the client seed changes while the recorded dice stay, so the draw no longer fits them.
    // All inputs are fixed, so whether the two draws differ is not left to chance.
    changed_client_seed.turns[0].rolls[0].client_seed = "ab";
    EXPECT_EQ(check(changed_client_seed).first_mismatch()->number, 1);
}

// The held-dice vector of docs/fairness.md: the rolls of its second and third rows, in one turn, the
// second holding the first and fourth die.
TEST(HistoryCheck, AHeldDieKeepsItsFaceAsDocumented) {
    History history{std::string(kMatch), *commitment(kCounting), std::string(kCounting), {}};
    history.turns = {TurnEntry{{RollEntry{{6, 6, 3, 2, 1}, std::vector<bool>(5, false), ""},
                                RollEntry{{6, 4, 1, 2, 5}, {true, false, false, true, false}, ""}},
                               false}};
    Verdict verdict = check(history);
    EXPECT_TRUE(verdict.all_match());
    ASSERT_EQ(verdict.rolls.size(), 2u);
    // The draw before move 1 is 1 4 1 5 5, as in the vectors above; the held first and fourth dice
    // put 6 and 2 back in.
    EXPECT_EQ(verdict.rolls[1].expected, (std::vector<int>{6, 4, 1, 2, 5}));
}

TEST(HistoryCheck, TellsWhyTheSeedCannotBeChecked) {
    History history = fair_history();
    History other_seed = history;
    // A well-formed seed, so the mismatch comes from comparing the hash and not from a failed
    // decoding.
    other_seed.seed = std::string(kOnes);
    EXPECT_EQ(check(other_seed).seed, Verdict::Seed::kMismatch);
    EXPECT_FALSE(check(other_seed).all_match());

    History running = history;
    running.seed.clear();
    EXPECT_EQ(check(running).seed, Verdict::Seed::kNotRevealed);

    History without_match = history;
    without_match.match_id.clear();
    EXPECT_EQ(check(without_match).seed, Verdict::Seed::kNoMatchId);
    EXPECT_TRUE(check(without_match).rolls.empty()) << "no roll is judged";

    History older = history;
    // With both fields empty the missing commitment is reported rather than the unrevealed seed,
    // which fixes the order of the checks.
    older.commitment.clear();
    older.seed.clear();
    EXPECT_EQ(check(older).seed, Verdict::Seed::kNoCommitment);
}

}  // namespace
}  // namespace tolvani::fairness
