#pragma once

#include <array>
#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tolvani {

inline constexpr std::string_view kStatusActive = "active";
inline constexpr std::string_view kStatusFinished = "finished";
inline constexpr std::string_view kStatusCancelled = "cancelled";

inline constexpr std::string_view kReasonAbandoned = "abandoned";
inline constexpr std::string_view kReasonTimeout = "timeout";
inline constexpr std::string_view kReasonAccountDeleted = "account_deleted";

// The time a player has for a move, chosen when the match is created; a week before it could be chosen.
inline constexpr std::array<int, 3> kTurnHoursChoices = {24, 72, 168};
inline constexpr int kDefaultTurnHours = 168;
// A player may nudge the player on turn this long after the turn began and after their own last nudge.
inline constexpr std::chrono::hours kNudgeInterval{12};

// How long the player on turn has for a move, and after how much of it they are reminded once: when a
// quarter is left.
std::chrono::milliseconds turn_time(int turn_hours);
std::chrono::milliseconds reminder_delay(int turn_hours);

struct MatchResult {
    std::map<std::string, int> scores;
    std::vector<std::string> ranking;  // best first
};

struct MatchCancel {
    std::string by;
    std::string reason;
};

// One match as stored: who plays, whose turn it is, and the game's state after `move_count` moves.
struct Match {
    std::string id;
    std::string game_id;
    std::vector<std::string> players;  // in match order, the creator first
    std::string status{kStatusActive};
    std::optional<std::string> current_player;
    long long move_count = 0;
    std::string state;  // the game's, as JSON text
    std::optional<MatchResult> result;
    std::optional<MatchCancel> cancel;
    long long updated_at = 0;       // milliseconds since the epoch
    long long turn_started_at = 0;  // when current_player's turn began; the last move for older matches
    int turn_hours = kDefaultTurnHours;
    bool reminded = false;  // a turn reminder went out since the last move
    // The secret the dice follow from, as hex; revealed once the match is over. Matches from before
    // commitments have none.
    std::optional<std::string> seed;

    bool is_active() const { return status == kStatusActive; }
    bool has_player(const std::string& user_id) const;
    std::size_t seat_of(const std::string& user_id) const;

    // When the player on turn times out without a move, and when they are reminded once before.
    long long turn_deadline() const;
    long long reminder_due_at() const;
    // From when `user_id` may nudge the player on turn, given their own last nudge in this match; none
    // when they are on turn themselves or the match is over.
    std::optional<long long> next_nudge_at(const std::string& user_id,
                                           std::optional<long long> last_nudge_at) const;
};

}  // namespace tolvani
