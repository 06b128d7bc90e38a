#pragma once

#include <chrono>
#include <mutex>
#include <string>
#include <unordered_map>

namespace tolvani {

// A token bucket per key: `per_minute` attempts, refilled evenly over a minute. Safe across threads.
class RateLimiter {
  public:
    using Clock = std::chrono::steady_clock;

    explicit RateLimiter(unsigned per_minute) : per_minute_(per_minute) {}

    // Takes one attempt for `key`; false when its bucket is empty.
    bool try_acquire(const std::string& key, Clock::time_point now = Clock::now());

  private:
    struct Bucket {
        double tokens;
        Clock::time_point updated;
    };

    double refilled(const Bucket& bucket, Clock::time_point now) const;
    void forget_full_buckets(Clock::time_point now);

    unsigned per_minute_;
    std::mutex mutex_;
    std::unordered_map<std::string, Bucket> buckets_;
};

}  // namespace tolvani
