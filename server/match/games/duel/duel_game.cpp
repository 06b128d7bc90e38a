/*
 * Runs a game in which a move is one die roll and the sum of a player's faces is their score. The
 * state travels as JSON text: apply parses it, adds a face and serialises it again, while view and
 * scores parse it only to add up. initial_state gives each player an entry, which the later
 * lookups rely on. history works from the move rows alone and never touches the state.
 */
#include "match/games/duel/duel_game.h"

#include <numeric>

#include "core/json.h"
#include "core/status.h"

namespace tolvani::duel {
namespace bj = boost::json;

namespace {

// The faces each player has rolled, in order; stored as {"round": n, "rolls": {"<id>": [faces]}}.
struct State {
    int round = 1;
    std::map<std::string, std::vector<int>> rolls;
};

State parsed(std::string_view text) {
    bj::value json = bj::parse(text);
    State state;
    state.round = bj::value_to<int>(json.at("round"));
    state.rolls = bj::value_to<std::map<std::string, std::vector<int>>>(json.at("rolls"));
    return state;
}

bj::object to_json(const State& state) {
    bj::object rolls;
    for (const auto& [player, faces] : state.rolls) {
        rolls[player] = bj::array(faces.begin(), faces.end());
    }
    return {{"round", state.round}, {"rolls", std::move(rolls)}};
}

// An empty list gives 0, so totals work before a player's first roll.
int total(const std::vector<int>& faces) {
    return std::accumulate(faces.begin(), faces.end(), 0);
}

}  // namespace

std::string DuelGame::initial_state(const std::vector<std::string>& players) const {
    State state;
    for (const std::string& player : players) {
        state.rolls[player];
    }
    return bj::serialize(to_json(state));
}

// The seed returned by client_seed_of is dropped here; apply calls it again when it needs the
// value.
void DuelGame::check_move(const bj::object& move) const {
    if (json::required_string(move, "type") != "roll") {
        throw ApiError(StatusCode::kInvalidArgument, "Diese Zugart gibt es nicht: erlaubt ist „roll“.");
    }
    client_seed_of(move);
}

PlayedMove DuelGame::apply(std::string_view text, const std::vector<std::string>& players, std::size_t seat,
                           const bj::object& move, const RollSource& dice) const {
    check_move(move);
    State state = parsed(text);
    // at() throws on a seat outside the list, before the state is changed.
    const std::string& player = players.at(seat);
    std::string client_seed = client_seed_of(move);
    int face = dice.faces(client_seed, 1).front();
    state.rolls.at(player).push_back(face);
    // The row is built before the round can advance below, so it carries the round the roll
    // belongs to. The face goes in twice, as text and as the number that history reads back from
    // points.
    MoveRow row{0, player, state.round, "roll", std::to_string(face), "", std::nullopt, face, client_seed};

    Progress progress = Progress::kNextPlayer;
    // The last seat ends the round. With two players, seat 0 leaves the round as it is and seat 1
    // raises it, except in round kRounds, where the match finishes and the number stays.
    if (seat + 1 == players.size()) {
        if (state.round == kRounds) {
            progress = Progress::kFinished;
        } else {
            ++state.round;
        }
    }
    std::string after = bj::serialize(to_json(state));
    // Must be built before the return moves `after` away.
    bj::object after_view = view(after, on_turn_after(players, seat, progress));
    return {std::move(after), progress, std::move(row), std::move(after_view)};
}

// The second parameter is ignored: the view is the same whoever is on turn.
bj::object DuelGame::view(std::string_view text, const std::optional<std::string>&) const {
    State state = parsed(text);
    bj::object totals;
    for (const auto& [player, faces] : state.rolls) {
        totals[player] = total(faces);
    }
    return {{"state", to_json(state)}, {"totals", std::move(totals)}};
}

std::map<std::string, int> DuelGame::scores(std::string_view text,
                                            const std::vector<std::string>& players) const {
    State state = parsed(text);
    std::map<std::string, int> scores;
    for (const std::string& player : players) {
        // Follows the match's player list, so a listed player without an entry in the state throws
        // instead of counting as 0.
        scores[player] = total(state.rolls.at(player));
    }
    return scores;
}

bj::value DuelGame::history(const std::vector<MoveRow>& moves) const {
    // No rows gives null rather than an object with an empty list.
    if (moves.empty()) {
        return nullptr;
    }
    bj::array turns;
    for (const MoveRow& move : moves) {
        turns.push_back(bj::object{{"round", move.round},
                                   {"player", move.player},
                                   {"face", move.points},
                                   {"clientSeed", move.client_seed}});
    }
    return bj::object{{"turns", std::move(turns)}};
}

}  // namespace tolvani::duel
