#pragma once

#include <chrono>
#include <mutex>
#include <string>
#include <unordered_map>

namespace tolvani {

// A token bucket per key: `per_period` attempts, refilled evenly over the period. Safe across threads.
class RateLimiter {
  public:
    using Clock = std::chrono::steady_clock;

    explicit RateLimiter(unsigned per_period, Clock::duration period = std::chrono::minutes(1))
        : per_period_(per_period), period_(period) {}

    // Takes one attempt for `key`; false when its bucket is empty.
    bool try_acquire(const std::string& key, Clock::time_point now = Clock::now());
    // Whether `key` has an attempt left, taking none.
    bool has_attempt(const std::string& key, Clock::time_point now = Clock::now());

  private:
    struct Bucket {
        double tokens;
        Clock::time_point updated;
    };

    double refilled(const Bucket& bucket, Clock::time_point now) const;
    void forget_full_buckets(Clock::time_point now);

    unsigned per_period_;
    Clock::duration period_;
    std::mutex mutex_;
    std::unordered_map<std::string, Bucket> buckets_;
};

}  // namespace tolvani
