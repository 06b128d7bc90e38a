#include "realtime/seen_deliveries.h"

#include <algorithm>

namespace tolvani {

bool SeenDeliveries::add(long long seq, Clock::time_point now) {
    forget_older_than(now - look_back_);
    return seq > floor_ && seen_.emplace(seq, now).second;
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
