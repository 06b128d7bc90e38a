/*
 * Turns the app's move object into a Move and plays it on a State, either by rolling dice or by
 * filling a category. The phase of a turn is read from rolls_left alone: it stands at
 * kRollsPerTurn before the first roll, drops by one with each roll and is put back by scoring.
 * Rolling and scoring run their checks before their first write, so a refused move changes
 * nothing. apply relies on its caller for the seat on turn, and reports through Progress who comes
 * next.
 */
#include "match/games/dice/dice_play.h"

#include <sodium.h>

#include <algorithm>

#include "core/json.h"
#include "core/status.h"

namespace tolvani::dice {
namespace bj = boost::json;

namespace {

ApiError invalid_move(std::string message) {
    return ApiError(StatusCode::kInvalidArgument, std::move(message));
}

ApiError not_allowed(std::string message) {
    return ApiError(StatusCode::kFailedPrecondition, std::move(message));
}

Hold parse_hold(const bj::object& json) {
    const bj::array& flags = json::required_array(json, "hold");
    if (flags.size() != kDiceCount ||
        !std::all_of(flags.begin(), flags.end(), [](const bj::value& flag) { return flag.is_bool(); })) {
        throw invalid_move("Das Feld „hold“ muss fünf Wahrheitswerte enthalten.");
    }
    // get_bool does not test the type itself, so the is_bool check above has to come first.
    Hold hold{};
    std::transform(flags.begin(), flags.end(), hold.begin(),
                   [](const bj::value& flag) { return flag.get_bool(); });
    return hold;
}

// randombytes_uniform(6) gives 0 to 5 with equal chance, hence the 1 added to reach a face.
int roll_die() {
    return static_cast<int>(randombytes_uniform(6)) + 1;
}

bool turn_has_rolled(const State& state) {
    return state.rolls_left < kRollsPerTurn;
}

void roll(State& state, const std::string& player, const Hold& hold) {
    // Taken before rolls_left drops; afterwards turn_has_rolled would be true even for the opening
    // roll.
    bool first_roll = !turn_has_rolled(state);
    // Before the opening roll the dice are still 0, so a held one would stay without a face.
    if (first_roll && std::find(hold.begin(), hold.end(), true) != hold.end()) {
        throw not_allowed("Beim ersten Wurf eines Zuges kannst du noch keine Würfel halten.");
    }
    if (state.rolls_left == 0) {
        throw not_allowed("Du hast in diesem Zug schon dreimal gewürfelt. Wähle jetzt eine Kategorie.");
    }
    for (int i = 0; i < kDiceCount; ++i) {
        if (!hold[i]) {
            state.dice[i] = roll_die();
        }
    }
    --state.rolls_left;
    // The opening roll replaces the previous turn, which therefore stays readable until the next
    // player rolls.
    if (first_roll) {
        state.last_turn = Turn{state.round, player, std::nullopt, 0, {}};
    }
    // last_turn is set here: rolls_left below 3 means this turn's opening roll has already created
    // it.
    state.last_turn->rolls.push_back({state.dice, hold});
}

void score(State& state, const std::string& player, Category category) {
    if (!turn_has_rolled(state)) {
        throw not_allowed("Würfle zuerst, bevor du eine Kategorie wählst.");
    }
    Sheet& sheet = state.sheets.at(player);
    if (sheet.contains(category)) {
        throw not_allowed("Diese Kategorie hast du schon ausgefüllt. Wähle eine freie.");
    }
    // Points must be worked out before the dice are cleared below.
    int points = dice::score(category, state.dice);
    sheet[category] = points;
    state.last_turn->category = category;
    state.last_turn->points = points;
    state.dice = {};
    state.rolls_left = kRollsPerTurn;
}

}  // namespace

Move parse_move(const bj::object& json) {
    std::string type = json::required_string(json, "type");
    Move move;
    if (type == "roll") {
        move.kind = Move::Kind::kRoll;
        move.hold = parse_hold(json);
    } else if (type == "score") {
        move.kind = Move::Kind::kScore;
        std::optional<Category> category = parse_category(json::required_string(json, "category"));
        if (!category) {
            throw invalid_move("Diese Kategorie gibt es nicht.");
        }
        move.category = *category;
    } else {
        throw invalid_move("Diese Zugart gibt es nicht: erlaubt sind „roll“ und „score“.");
    }
    return move;
}

State start(const std::vector<std::string>& players) {
    State state;
    for (const std::string& player : players) {
        // operator[] creates the empty sheet that score and preview later look up with at().
        state.sheets[player];
    }
    return state;
}

Progress apply(State& state, const std::vector<std::string>& players, std::size_t seat, const Move& move) {
    const std::string& player = players.at(seat);
    if (move.kind == Move::Kind::kRoll) {
        roll(state, player, move.hold);
        return Progress::kSameTurn;
    }
    score(state, player, move.category);
    // Only the last seat closes a round. With two players, seat 1 scoring in round 4 leads to
    // round 5; in round 13 the match finishes and the counter stays at 13.
    if (seat + 1 < players.size()) {
        return Progress::kNextPlayer;
    }
    if (state.round == kRounds) {
        return Progress::kFinished;
    }
    ++state.round;
    return Progress::kNextPlayer;
}

bj::value preview(const State& state, const std::string& player_on_turn) {
    if (!turn_has_rolled(state)) {
        return nullptr;
    }
    const Sheet& sheet = state.sheets.at(player_on_turn);
    bj::object points;
    for (Category category : kCategories) {
        if (!sheet.contains(category)) {
            points[category_key(category)] = dice::score(category, state.dice);
        }
    }
    return points;
}

}  // namespace tolvani::dice
