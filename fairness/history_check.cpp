/*
 * Replays a recorded match from its seed and compares each roll with what the seed gives. The seed
 * is judged first, and only a seed that fits its commitment leads to rolls being judged. The
 * replay then walks the turns in order, counting moves as it goes, since that count is an input to
 * every draw.
 */
#include "fairness/history_check.h"

#include <algorithm>

#include "fairness/fairness.h"

namespace tolvani::fairness {
namespace {

Verdict::Seed seed_state(const History& history) {
    if (history.commitment.empty()) {
        return Verdict::Seed::kNoCommitment;
    }
    if (history.match_id.empty()) {
        return Verdict::Seed::kNoMatchId;
    }
    if (history.seed.empty()) {
        return Verdict::Seed::kNotRevealed;
    }
    // A malformed seed makes commitment() return nullopt, which equals no string, so it ends as a
    // mismatch and never reaches faces(), which would throw.
    return commitment(history.seed) == history.commitment ? Verdict::Seed::kMatches
                                                          : Verdict::Seed::kMismatch;
}

// The dice the seed gives for `roll`: held dice keep their face from `before`, the others are drawn.
std::vector<int> expected_dice(const History& history, const RollEntry& roll, const std::vector<int>& before,
                               long long moves_before) {
    // Held dice are drawn as well and then overwritten, so each die keeps its own position in the
    // draw. With 6 2 before, 3 5 drawn and the first die held, the result is 6 5.
    std::vector<int> drawn =
        faces(history.seed, history.match_id, moves_before, roll.client_seed, roll.dice.size());
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        bool held = i < roll.held.size() && roll.held[i];
        if (held) {
            // A die held without an earlier roll in the turn gets 0, which no real face equals.
            drawn[i] = i < before.size() ? before[i] : 0;
        }
    }
    return drawn;
}

}  // namespace

bool Verdict::all_match() const {
    // A matching seed with no rolls counts as a full match.
    return seed == Seed::kMatches &&
           std::all_of(rolls.begin(), rolls.end(), [](const RollVerdict& roll) { return roll.matches; });
}

std::optional<RollVerdict> Verdict::first_mismatch() const {
    auto found =
        std::find_if(rolls.begin(), rolls.end(), [](const RollVerdict& roll) { return !roll.matches; });
    return found == rolls.end() ? std::nullopt : std::optional(*found);
}

Verdict check(const History& history) {
    Verdict verdict;
    verdict.seed = seed_state(history);
    if (verdict.seed != Verdict::Seed::kMatches) {
        return verdict;
    }
    long long moves = 0;
    int number = 0;
    for (std::size_t turn = 0; turn < history.turns.size(); ++turn) {
        std::vector<int> before;
        for (const RollEntry& roll : history.turns[turn].rolls) {
            RollVerdict result{++number, static_cast<int>(turn) + 1, moves, {}, false};
            result.expected = expected_dice(history, roll, before, moves);
            result.matches = result.expected == roll.dice;
            verdict.rolls.push_back(std::move(result));
            // Takes the recorded dice and not the expected ones, so one wrong roll does not make
            // later rolls that hold its dice wrong too.
            before = roll.dice;
            ++moves;
        }
        if (history.turns[turn].scored) {
            ++moves;
        }
    }
    return verdict;
}

}  // namespace tolvani::fairness
