#include "latency_stats.h"

#include <algorithm>
#include <cmath>

namespace tolvani::bench {

void LatencyStats::merge(const LatencyStats& other) {
    samples_.insert(samples_.end(), other.samples_.begin(), other.samples_.end());
    sorted_ = false;
}

double LatencyStats::percentile_ms(double fraction) {
    if (samples_.empty()) {
        return 0;
    }
    if (!sorted_) {
        std::sort(samples_.begin(), samples_.end());
        sorted_ = true;
    }
    auto index = static_cast<std::size_t>(std::ceil(fraction * static_cast<double>(samples_.size()))) - 1;
    return static_cast<double>(samples_[std::min(index, samples_.size() - 1)]) / 1e6;
}

}  // namespace tolvani::bench
