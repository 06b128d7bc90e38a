#include "auth/rate_limiter.h"

#include <algorithm>

namespace tolvani {
namespace {

constexpr std::size_t kBucketsBeforeSweep = 10000;

}  // namespace

double RateLimiter::refilled(const Bucket& bucket, Clock::time_point now) const {
    double minutes = std::chrono::duration<double, std::ratio<60>>(now - bucket.updated).count();
    return std::min<double>(per_minute_, bucket.tokens + minutes * per_minute_);
}

void RateLimiter::forget_full_buckets(Clock::time_point now) {
    std::erase_if(buckets_, [&](const auto& entry) { return refilled(entry.second, now) >= per_minute_; });
}

bool RateLimiter::try_acquire(const std::string& key, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    if (buckets_.size() >= kBucketsBeforeSweep) {
        forget_full_buckets(now);
    }
    auto [entry, inserted] = buckets_.try_emplace(key, Bucket{static_cast<double>(per_minute_), now});
    Bucket& bucket = entry->second;
    bucket.tokens = refilled(bucket, now);
    bucket.updated = now;
    if (bucket.tokens < 1.0) {
        return false;
    }
    bucket.tokens -= 1.0;
    return true;
}

}  // namespace tolvani
