// Points of the dice categories and the upper bonus.
#include "match/games/dice/dice_rules.h"

#include <gtest/gtest.h>

namespace tolvani::dice {
namespace {

struct ScoreCase {
    Dice dice;
    Category category;
    int points;
};

void PrintTo(const ScoreCase& c, std::ostream* out) {
    *out << category_key(c.category) << " of " << c.dice[0] << c.dice[1] << c.dice[2] << c.dice[3]
         << c.dice[4];
}

class Scoring : public ::testing::TestWithParam<ScoreCase> {};

TEST_P(Scoring, GivesThePointsOfTheCategory) {
    EXPECT_EQ(score(GetParam().category, GetParam().dice), GetParam().points);
}

INSTANTIATE_TEST_SUITE_P(
    Categories, Scoring,
    ::testing::Values(
        // Upper section: the sum of the dice showing the face, 0 without one.
        ScoreCase{{1, 1, 2, 3, 1}, Category::kOnes, 3}, ScoreCase{{2, 2, 2, 2, 2}, Category::kTwos, 10},
        ScoreCase{{1, 2, 4, 5, 6}, Category::kThrees, 0}, ScoreCase{{4, 4, 1, 2, 3}, Category::kFours, 8},
        ScoreCase{{5, 1, 5, 1, 5}, Category::kFives, 15}, ScoreCase{{6, 6, 6, 6, 1}, Category::kSixes, 24},
        // Kinds: the sum of all dice when enough match.
        ScoreCase{{3, 3, 3, 1, 2}, Category::kThreeKind, 12},
        ScoreCase{{3, 3, 1, 1, 2}, Category::kThreeKind, 0},
        ScoreCase{{5, 5, 5, 5, 2}, Category::kThreeKind, 22},
        ScoreCase{{5, 5, 5, 5, 2}, Category::kFourKind, 22},
        ScoreCase{{5, 5, 5, 2, 2}, Category::kFourKind, 0},
        ScoreCase{{6, 6, 6, 6, 6}, Category::kFourKind, 30},
        // Full house needs three and two of different faces: five of a kind is none.
        ScoreCase{{2, 2, 3, 3, 3}, Category::kFullHouse, 25},
        ScoreCase{{4, 4, 4, 4, 4}, Category::kFullHouse, 0},
        ScoreCase{{2, 2, 3, 3, 4}, Category::kFullHouse, 0},
        // Straights: four or five in a row, in any order; a large one also counts as small.
        ScoreCase{{4, 1, 3, 2, 6}, Category::kSmallStraight, 30},
        ScoreCase{{3, 4, 5, 6, 6}, Category::kSmallStraight, 30},
        ScoreCase{{2, 3, 4, 5, 6}, Category::kSmallStraight, 30},
        ScoreCase{{1, 2, 3, 5, 6}, Category::kSmallStraight, 0},
        ScoreCase{{5, 4, 3, 2, 1}, Category::kLargeStraight, 40},
        ScoreCase{{1, 2, 3, 4, 6}, Category::kLargeStraight, 0},
        ScoreCase{{3, 3, 3, 3, 3}, Category::kFiveKind, 50},
        ScoreCase{{3, 3, 3, 3, 1}, Category::kFiveKind, 0},
        ScoreCase{{1, 2, 3, 4, 6}, Category::kChance, 16}));

// 60 points from threes to sixes, and `ones` ones.
Sheet upper_sheet(int ones) {
    return {{Category::kOnes, ones},
            {Category::kThrees, 9},
            {Category::kFours, 12},
            {Category::kFives, 15},
            {Category::kSixes, 24}};
}

TEST(Totals, UpperBonusStartsAtExactly63) {
    Totals below = totals(upper_sheet(2));
    EXPECT_EQ(below.upper, 62);
    EXPECT_EQ(below.bonus, 0);
    EXPECT_EQ(below.total, 62);

    Totals reached = totals(upper_sheet(3));
    EXPECT_EQ(reached.upper, 63);
    EXPECT_EQ(reached.bonus, 35);
    EXPECT_EQ(reached.total, 98);
}

TEST(Totals, LowerSectionCountsApartFromTheUpper) {
    Sheet sheet{{Category::kOnes, 3}, {Category::kFullHouse, 25}, {Category::kChance, 17}};
    Totals sums = totals(sheet);
    EXPECT_EQ(sums.upper, 3);
    EXPECT_EQ(sums.lower, 42);
    EXPECT_EQ(sums.total, 45);
}

TEST(Categories, KeysRoundTrip) {
    for (Category category : kCategories) {
        EXPECT_EQ(parse_category(category_key(category)), category);
    }
    EXPECT_FALSE(parse_category("yahtzee"));
    EXPECT_FALSE(parse_category(""));
}

}  // namespace
}  // namespace tolvani::dice
