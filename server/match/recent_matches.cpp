/*
 * Keeps matches in a list ordered by last use and a map from id to list position, both guarded by
 * one mutex. A match that is found or updated moves to the front, so the back is the one to drop
 * when the capacity is exceeded.
 */
#include "match/recent_matches.h"

namespace tolvani {

std::optional<Match> RecentMatches::find(const std::string& match_id, long long move_count) {
    std::lock_guard lock(mutex_);
    auto found = by_id_.find(match_id);
    if (found == by_id_.end() || found->second->move_count != move_count) {
        return std::nullopt;
    }
    // Splicing relinks the node without copying the match, and the iterator held in the map stays
    // valid.
    newest_first_.splice(newest_first_.begin(), newest_first_, found->second);
    return *found->second;
}

void RecentMatches::remember(const Match& match) {
    std::lock_guard lock(mutex_);
    auto found = by_id_.find(match.id);
    if (found != by_id_.end()) {
        // Two answers may overtake each other: the later move count wins.
        if (found->second->move_count > match.move_count) {
            return;
        }
        *found->second = match;
        newest_first_.splice(newest_first_.begin(), newest_first_, found->second);
        return;
    }
    newest_first_.push_front(match);
    by_id_.emplace(match.id, newest_first_.begin());
    if (by_id_.size() > capacity_) {
        // The id is read from the last node, so the map entry goes before the node does.
        by_id_.erase(newest_first_.back().id);
        newest_first_.pop_back();
    }
}

void RecentMatches::forget(const std::string& match_id) {
    std::lock_guard lock(mutex_);
    auto found = by_id_.find(match_id);
    if (found != by_id_.end()) {
        newest_first_.erase(found->second);
        by_id_.erase(found);
    }
}

}  // namespace tolvani
