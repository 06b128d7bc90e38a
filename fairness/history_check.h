#pragma once

#include <optional>
#include <string>
#include <vector>

// Checks a finished dice match's history against its revealed seed. The app and tolvani-verify read
// the history's JSON each with their own library into these structs and share the check.
namespace tolvani::fairness {

struct RollEntry {
    std::vector<int> dice;  // after the roll
    std::vector<bool> held;
    std::string client_seed;
};

struct TurnEntry {
    std::vector<RollEntry> rolls;
    bool scored = false;  // a scored turn ends with one more move
};

struct History {
    std::string match_id;
    std::string commitment;  // empty for a match from before commitments
    std::string seed;        // empty while the match runs
    std::vector<TurnEntry> turns;
};

struct RollVerdict {
    int number = 0;  // 1 for the match's first roll
    int turn = 0;    // 1 for the first turn
    long long moves_before = 0;
    std::vector<int> expected;  // the faces the seed gives, held dice as before
    bool matches = false;
};

struct Verdict {
    // kNoMatchId: the history names no match, whose id every roll's faces depend on.
    enum class Seed { kNoCommitment, kNoMatchId, kNotRevealed, kMismatch, kMatches };
    Seed seed = Seed::kNoCommitment;
    std::vector<RollVerdict> rolls;  // empty unless the seed matches

    bool all_match() const;
    // The first roll that does not match, if any.
    std::optional<RollVerdict> first_mismatch() const;
};

Verdict check(const History& history);

}  // namespace tolvani::fairness
