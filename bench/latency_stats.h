#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace tolvani::bench {

// Latency samples from many threads, and their percentiles.
class LatencyStats {
  public:
    void add(double milliseconds);
    std::size_t count() const;
    // The latency in milliseconds below which `fraction` of the samples lie.
    double at(double fraction) const;
    // "p50 … ms, p99 … ms, max … ms over n samples".
    std::string summary() const;

  private:
    double percentile(std::vector<double>& sorted, double fraction) const;

    mutable std::mutex mutex_;
    std::vector<double> samples_;
};

}  // namespace tolvani::bench
