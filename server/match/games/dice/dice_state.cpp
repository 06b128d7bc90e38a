/*
 * Converts dice states and turns to JSON and back. The writing and reading functions mirror each
 * other key by key, so a renamed or added key has to change on both sides, and states already
 * stored must still be readable. Reading is strict: a missing key, a wrong array length or an
 * unknown category throws instead of being filled with a default.
 */
#include "match/games/dice/dice_state.h"

#include <stdexcept>

namespace tolvani::dice {
namespace bj = boost::json;

namespace {

// The length is compared first, so the loop can neither run past the stored array nor leave part
// of the result at its default.
template <std::size_t N, class T>
std::array<T, N> fixed_array(const bj::value& json) {
    const bj::array& elements = json.as_array();
    if (elements.size() != N) {
        throw std::runtime_error("stored dice state: wrong array length");
    }
    std::array<T, N> values{};
    for (std::size_t i = 0; i < N; ++i) {
        values[i] = bj::value_to<T>(elements[i]);
    }
    return values;
}

// Wraps parse_category for stored data: an unknown key is a server fault here, so it becomes a
// runtime_error and not the ApiError that a player's move gets.
Category stored_category(std::string_view key) {
    std::optional<Category> category = parse_category(key);
    if (!category) {
        throw std::runtime_error("stored dice state: unknown category");
    }
    return *category;
}

Sheet sheet_from_json(const bj::object& json) {
    Sheet sheet;
    for (const auto& [key, points] : json) {
        sheet[stored_category(key)] = bj::value_to<int>(points);
    }
    return sheet;
}

bj::array held_json(const Hold& held) {
    bj::array json;
    for (bool flag : held) {
        json.push_back(flag);
    }
    return json;
}

}  // namespace

bj::array dice_json(const Dice& dice) {
    bj::array json;
    for (int face : dice) {
        json.push_back(face);
    }
    return json;
}

// Only filled categories are written. A category scored with 0 points therefore still appears, and
// its presence is what marks it as used.
bj::object sheet_json(const Sheet& sheet) {
    bj::object json;
    for (auto [category, points] : sheet) {
        json[category_key(category)] = points;
    }
    return json;
}

bj::object to_json(const Turn& turn) {
    bj::array rolls;
    for (const Roll& roll : turn.rolls) {
        rolls.push_back(bj::object{{"dice", dice_json(roll.dice)}, {"held", held_json(roll.held)}});
    }
    // Both branches are wrapped in bj::value because the conditional needs one common type; null
    // stands for a turn not scored yet.
    bj::value category = turn.category ? bj::value(category_key(*turn.category)) : bj::value(nullptr);
    return {{"round", turn.round},
            {"player", turn.player},
            {"category", std::move(category)},
            {"points", turn.points},
            {"rolls", std::move(rolls)}};
}

bj::object to_json(const State& state) {
    bj::object sheets;
    for (const auto& [player, sheet] : state.sheets) {
        sheets[player] = sheet_json(sheet);
    }
    return {{"dice", dice_json(state.dice)},
            {"rollsLeft", state.rolls_left},
            {"round", state.round},
            {"sheets", std::move(sheets)},
            {"lastTurn", state.last_turn ? bj::value(to_json(*state.last_turn)) : bj::value(nullptr)}};
}

Turn turn_from_json(const bj::value& json) {
    const bj::object& object = json.as_object();
    Turn turn;
    turn.round = bj::value_to<int>(object.at("round"));
    turn.player = bj::value_to<std::string>(object.at("player"));
    // The key must exist even for a running turn; only its null value leaves category unset.
    if (const bj::value& category = object.at("category"); !category.is_null()) {
        turn.category = stored_category(category.as_string());
    }
    turn.points = bj::value_to<int>(object.at("points"));
    for (const bj::value& roll : object.at("rolls").as_array()) {
        // The braces fill Roll by position, dice first and held second.
        turn.rolls.push_back(
            {fixed_array<kDiceCount, int>(roll.at("dice")), fixed_array<kDiceCount, bool>(roll.at("held"))});
    }
    return turn;
}

State state_from_json(const bj::value& json) {
    const bj::object& object = json.as_object();
    State state;
    state.dice = fixed_array<kDiceCount, int>(object.at("dice"));
    state.rolls_left = bj::value_to<int>(object.at("rollsLeft"));
    state.round = bj::value_to<int>(object.at("round"));
    for (const auto& [player, sheet] : object.at("sheets").as_object()) {
        // The JSON key is a view into the parsed value, so it is copied into a string that the
        // state owns. Empty sheets keep their entry too, which later lookups with at() depend on.
        state.sheets[std::string(player)] = sheet_from_json(sheet.as_object());
    }
    if (const bj::value& turn = object.at("lastTurn"); !turn.is_null()) {
        state.last_turn = turn_from_json(turn);
    }
    return state;
}

}  // namespace tolvani::dice
