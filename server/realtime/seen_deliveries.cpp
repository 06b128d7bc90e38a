/*
 * Keeps a floor and the numbers seen above it: entries that age out raise the floor, and whatever
 * lies at or below it is no longer new.
 */
#include "realtime/seen_deliveries.h"

#include <algorithm>

namespace tolvani {

bool SeenDeliveries::add(long long seq, Clock::time_point now) {
    // Forgetting first may raise the floor: with floor 10, once 12 has aged out the floor is 12
    // and a late 11 is refused.
    forget_older_than(now - look_back_);
    return seq > floor_ && seen_.emplace(seq, now).second;
}

long long SeenDeliveries::highest() const {
    return seen_.empty() ? floor_ : seen_.rbegin()->first;
}

std::vector<long long> SeenDeliveries::missing() const {
    std::vector<long long> numbers;
    // Floor 10 with 12 and 15 seen gives 11, 13 and 14.
    long long expected = floor_ + 1;
    for (const auto& [seq, seen_at] : seen_) {
        for (; expected < seq; ++expected) {
            numbers.push_back(expected);
        }
        expected = seq + 1;
    }
    return numbers;
}

void SeenDeliveries::restart_at(long long floor) {
    floor_ = floor;
    seen_.clear();
}

void SeenDeliveries::forget_older_than(Clock::time_point limit) {
    // Numbers mostly arrive in order, so the oldest sit at the front.
    while (!seen_.empty() && seen_.begin()->second < limit) {
        floor_ = std::max(floor_, seen_.begin()->first);
        seen_.erase(seen_.begin());
    }
}

}  // namespace tolvani
