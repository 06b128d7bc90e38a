/*
 * Converts the parsed JSON of a match history into the fairness::History that the roll check works
 * on. An HTTP answer is unwrapped first, then the commitment and seed are read, then the turns
 * with their rolls. Optional texts that are missing become empty strings, while a missing or
 * mistyped required field throws, and history_from_json turns that into one German error.
 */
#include "verify/history_json.h"

#include <stdexcept>

namespace tolvani::verify {
namespace bj = boost::json;
namespace {

// A value of another type, null included, counts as missing.
std::string text_or_empty(const bj::object& object, std::string_view key) {
    const bj::value* value = object.if_contains(key);
    return value && value->is_string() ? std::string(value->get_string()) : std::string();
}

fairness::RollEntry roll_from_json(const bj::object& json) {
    fairness::RollEntry roll;
    for (const bj::value& face : json.at("dice").as_array()) {
        roll.dice.push_back(static_cast<int>(face.to_number<std::int64_t>()));
    }
    for (const bj::value& held : json.at("held").as_array()) {
        roll.held.push_back(held.as_bool());
    }
    roll.client_seed = text_or_empty(json, "clientSeed");
    return roll;
}

fairness::TurnEntry turn_from_json(const bj::object& json) {
    fairness::TurnEntry turn;
    // A duel's turn is one roll of one die.
    if (const bj::value* face = json.if_contains("face")) {
        // The single die is never held: face 4 becomes dice {4} and held {false}. `scored` keeps
        // its default, as "category" is not read here.
        turn.rolls.push_back({{static_cast<int>(face->to_number<std::int64_t>())},
                              {false},
                              text_or_empty(json, "clientSeed")});
        return turn;
    }
    for (const bj::value& roll : json.at("rolls").as_array()) {
        turn.rolls.push_back(roll_from_json(roll.as_object()));
    }
    // The key itself is required, but any value other than a string, such as null, means not
    // scored.
    turn.scored = json.at("category").is_string();
    return turn;
}

// The HTTP answer of get_match_history carries the history as JSON text in "payload".
const bj::object& unwrapped(const bj::object& object, bj::value& inner) {
    const bj::value* payload = object.if_contains("payload");
    if (!payload || !payload->is_string() || object.contains("history")) {
        return object;
    }
    // The result refers into `inner`, which therefore belongs to the caller. An object that
    // already has "history" was returned as it is above, even if it also has a "payload".
    inner = bj::parse(payload->get_string());
    return inner.as_object();
}

}  // namespace

fairness::History history_from_json(const bj::value& json) {
    try {
        // Declared outside unwrapped() because `object` may point into it until the function
        // returns.
        bj::value inner;
        const bj::object& object = unwrapped(json.as_object(), inner);
        fairness::History history;
        history.match_id = text_or_empty(object, "matchId");
        if (const bj::value* fair = object.if_contains("fairness"); fair && fair->is_object()) {
            history.commitment = text_or_empty(fair->as_object(), "commitment");
            history.seed = text_or_empty(fair->as_object(), "seed");
        }
        const bj::value& turns = object.at("history");
        // "history" must be present, but a value that is not an object, such as null, gives a
        // history without turns.
        if (turns.is_object()) {
            for (const bj::value& turn : turns.at("turns").as_array()) {
                history.turns.push_back(turn_from_json(turn.as_object()));
            }
        }
        return history;
    } catch (const std::exception&) {
        // Parse errors, missing keys and wrong types all end here, and their details are dropped.
        throw std::runtime_error("Das ist kein Verlauf einer Würfelpartie.");
    }
}

}  // namespace tolvani::verify
