#pragma once

#include <array>
#include <map>
#include <optional>
#include <string_view>

// The scoring rules of the five-dice game, free of any storage or transport.
namespace tolvani::dice {

constexpr int kDiceCount = 5;
constexpr int kRollsPerTurn = 3;
constexpr int kRounds = 13;
constexpr int kUpperBonusThreshold = 63;
constexpr int kUpperBonus = 35;

enum class Category {
    kOnes,
    kTwos,
    kThrees,
    kFours,
    kFives,
    kSixes,
    kThreeKind,
    kFourKind,
    kFullHouse,
    kSmallStraight,
    kLargeStraight,
    kFiveKind,
    kChance,
};

constexpr std::array<Category, kRounds> kCategories = {
    Category::kOnes,      Category::kTwos,          Category::kThrees,        Category::kFours,
    Category::kFives,     Category::kSixes,         Category::kThreeKind,     Category::kFourKind,
    Category::kFullHouse, Category::kSmallStraight, Category::kLargeStraight, Category::kFiveKind,
    Category::kChance,
};

// Faces 1 to 6; 0 marks a die that has not been rolled yet.
using Dice = std::array<int, kDiceCount>;
// The categories a player has filled, with their points.
using Sheet = std::map<Category, int>;

struct Totals {
    int upper = 0;
    int bonus = 0;
    int lower = 0;
    int total = 0;
};

std::string_view category_key(Category category);
std::optional<Category> parse_category(std::string_view key);
bool is_upper(Category category);

// The points that `dice` give in `category`.
int score(Category category, const Dice& dice);
Totals totals(const Sheet& sheet);

}  // namespace tolvani::dice
