#pragma once

#include <chrono>
#include <vector>

namespace tolvani::bench {

// Percentiles of a set of latencies, in milliseconds.
class LatencyStats {
  public:
    void add(std::chrono::nanoseconds latency) { samples_.push_back(latency.count()); }
    void merge(const LatencyStats& other);
    std::size_t count() const { return samples_.size(); }
    double percentile_ms(double fraction);

  private:
    std::vector<long long> samples_;
    bool sorted_ = false;
};

}  // namespace tolvani::bench
