#pragma once

#include <cstddef>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "match/match.h"

namespace tolvani {

// The matches this node stored a move of last, so that the next move needs no read first. An entry
// may be stale (another node, a cancel or a deletion moved the match on): the conditional update of
// the move finds that out, and the caller then asks the database. Entries come from a match as read
// and then moved, never from a creation, so what no move changes is as stored too. Holds at most
// `capacity` matches, dropping the one unused longest.
class RecentMatches {
  public:
    explicit RecentMatches(std::size_t capacity) : capacity_(capacity) {}

    // The match as stored after `move_count` moves, if this node has it.
    std::optional<Match> find(const std::string& match_id, long long move_count);
    void remember(const Match& match);
    void forget(const std::string& match_id);

  private:
    using Order = std::list<Match>;

    std::size_t capacity_;
    std::mutex mutex_;
    Order newest_first_;
    std::unordered_map<std::string, Order::iterator> by_id_;
};

}  // namespace tolvani
