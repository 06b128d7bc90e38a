/*
 * Gathers latencies under one mutex and works out percentiles on a sorted copy. The lock is held
 * for the copy but not for the sort, so threads that add samples are not held up by it.
 */
#include "latency_stats.h"

#include <algorithm>
#include <cstdio>

namespace tolvani::bench {

void LatencyStats::add(double milliseconds) {
    std::lock_guard lock(mutex_);
    samples_.push_back(milliseconds);
}

std::size_t LatencyStats::count() const {
    std::lock_guard lock(mutex_);
    return samples_.size();
}

double LatencyStats::percentile(std::vector<double>& sorted, double fraction) const {
    if (sorted.empty()) {
        return 0;
    }
    // Rounds down to a sample that was really measured: for 200 samples, 0.99 * 199 = 197.01 picks
    // index 197, the third largest. The fraction has to lie between 0 and 1, where 1 gives the
    // maximum.
    std::size_t index = static_cast<std::size_t>(fraction * static_cast<double>(sorted.size() - 1));
    return sorted[index];
}

double LatencyStats::at(double fraction) const {
    std::vector<double> sorted;
    {
        std::lock_guard lock(mutex_);
        sorted = samples_;
    }
    std::sort(sorted.begin(), sorted.end());
    return percentile(sorted, fraction);
}

std::string LatencyStats::summary() const {
    std::vector<double> sorted;
    {
        std::lock_guard lock(mutex_);
        sorted = samples_;
    }
    std::sort(sorted.begin(), sorted.end());
    char text[160];
    std::snprintf(text, sizeof text, "p50 %.2f ms, p99 %.2f ms, max %.2f ms over %zu messages",
                  percentile(sorted, 0.50), percentile(sorted, 0.99), percentile(sorted, 1.0), sorted.size());
    return text;
}

}  // namespace tolvani::bench
