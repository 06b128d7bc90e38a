#pragma once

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
    long long updated_at = 0;  // milliseconds since the epoch
    bool reminded = false;     // a turn reminder went out since the last move

    bool is_active() const { return status == kStatusActive; }
    bool has_player(const std::string& user_id) const;
    std::size_t seat_of(const std::string& user_id) const;
};

}  // namespace tolvani
