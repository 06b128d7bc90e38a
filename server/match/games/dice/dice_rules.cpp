/*
 * Scores five dice in one category and adds up a player's sheet, without keeping any state. Most
 * combinations are decided from a count of dice per face, so the order of the dice does not
 * matter. Categories, their text keys and the upper faces are tied together by enum position.
 */
#include "match/games/dice/dice_rules.h"

#include <algorithm>
#include <numeric>

namespace tolvani::dice {
namespace {

// Must stay in the order of Category and kCategories: category_key indexes by enum value, and
// parse_category turns a position back into a category.
constexpr std::array<std::string_view, kRounds> kKeys = {
    "ones",     "twos",      "threes",        "fours",         "fives",    "sixes",  "threeKind",
    "fourKind", "fullHouse", "smallStraight", "largeStraight", "fiveKind", "chance",
};

// How many dice show each face; index 0 is unused.
using FaceCounts = std::array<int, 7>;

// Each die is used as an index, so it must lie within 0 to 6; unrolled dice land in slot 0, which
// the checks below skip.
FaceCounts count_faces(const Dice& dice) {
    FaceCounts counts{};
    for (int face : dice) {
        ++counts[face];
    }
    return counts;
}

int sum(const Dice& dice) {
    return std::accumulate(dice.begin(), dice.end(), 0);
}

int most_of_a_kind(const FaceCounts& counts) {
    return *std::max_element(counts.begin() + 1, counts.end());
}

// Needs two different faces: 2 2 5 5 5 passes, while five equal dice have a count of 5 and fail.
bool is_full_house(const FaceCounts& counts) {
    bool three = std::find(counts.begin() + 1, counts.end(), 3) != counts.end();
    bool two = std::find(counts.begin() + 1, counts.end(), 2) != counts.end();
    return three && two;
}

// The length of the longest run of consecutive faces.
int longest_run(const FaceCounts& counts) {
    int longest = 0;
    int run = 0;
    for (int face = 1; face <= 6; ++face) {
        // A missing face resets the run: 1 2 3 4 6 reaches 4, drops to 0 at face 5 and ends at 1,
        // so the longest is 4.
        run = counts[face] > 0 ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

}  // namespace

std::string_view category_key(Category category) {
    return kKeys[static_cast<std::size_t>(category)];
}

std::optional<Category> parse_category(std::string_view key) {
    auto found = std::find(kKeys.begin(), kKeys.end(), key);
    if (found == kKeys.end()) {
        return std::nullopt;
    }
    return kCategories[static_cast<std::size_t>(found - kKeys.begin())];
}

bool is_upper(Category category) {
    // Holds only while the six face categories stand first in the enum.
    return category <= Category::kSixes;
}

int score(Category category, const Dice& dice) {
    FaceCounts counts = count_faces(dice);
    if (is_upper(category)) {
        // kFours has value 3, so its face is 4; two fours give 8 points.
        int face = static_cast<int>(category) + 1;
        return face * counts[face];
    }
    switch (category) {
        case Category::kThreeKind:
            return most_of_a_kind(counts) >= 3 ? sum(dice) : 0;
        case Category::kFourKind:
            return most_of_a_kind(counts) >= 4 ? sum(dice) : 0;
        case Category::kFullHouse:
            return is_full_house(counts) ? 25 : 0;
        case Category::kSmallStraight:
            return longest_run(counts) >= 4 ? 30 : 0;
        case Category::kLargeStraight:
            // Five dice cannot show a run of six, so 5 is the maximum.
            return longest_run(counts) == 5 ? 40 : 0;
        case Category::kFiveKind:
            return most_of_a_kind(counts) == 5 ? 50 : 0;
        case Category::kChance:
            return sum(dice);
        default:
            return 0;
    }
}

Totals totals(const Sheet& sheet) {
    Totals totals;
    for (auto [category, points] : sheet) {
        (is_upper(category) ? totals.upper : totals.lower) += points;
    }
    // The threshold itself counts: 63 upper points earn the 35, 62 earn nothing.
    totals.bonus = totals.upper >= kUpperBonusThreshold ? kUpperBonus : 0;
    totals.total = totals.upper + totals.bonus + totals.lower;
    return totals;
}

}  // namespace tolvani::dice
