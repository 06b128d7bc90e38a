/*
 * Answers questions about seats and times from a match's stored fields, changing nothing. Times
 * are in milliseconds since the epoch.
 */
#include "match/match.h"

#include <algorithm>
#include <stdexcept>

namespace tolvani {

std::chrono::milliseconds turn_time(int turn_hours) {
    return std::chrono::hours(turn_hours);
}

std::chrono::milliseconds reminder_delay(int turn_hours) {
    // Multiplies before dividing: 24 hours give a reminder after 18, 168 hours after 126.
    return turn_time(turn_hours) * 3 / 4;
}

bool Match::has_player(const std::string& user_id) const {
    return std::find(players.begin(), players.end(), user_id) != players.end();
}

std::size_t Match::seat_of(const std::string& user_id) const {
    auto seat = std::find(players.begin(), players.end(), user_id);
    if (seat == players.end()) {
        throw std::logic_error("not a player of the match");
    }
    return static_cast<std::size_t>(seat - players.begin());
}

long long Match::turn_deadline() const {
    // Counts from updated_at, not turn_started_at, so a later update within the same turn moves
    // the deadline.
    return updated_at + turn_time(turn_hours).count();
}

long long Match::reminder_due_at() const {
    return updated_at + reminder_delay(turn_hours).count();
}

std::optional<long long> Match::next_nudge_at(const std::string& user_id,
                                              std::optional<long long> last_nudge_at) const {
    if (!is_active() || !current_player || *current_player == user_id) {
        return std::nullopt;
    }
    // The later of the two counts: a nudge from before this turn is outweighed by the turn's
    // start, and without one the start is used.
    long long since = std::max(turn_started_at, last_nudge_at.value_or(turn_started_at));
    return since + std::chrono::milliseconds(kNudgeInterval).count();
}

}  // namespace tolvani
