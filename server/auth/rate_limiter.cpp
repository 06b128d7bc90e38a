/*
 * Keeps a token bucket per key and works out its refill only when the key is looked at, so no
 * timer is needed. try_acquire() stores the refilled level, while has_attempt() only computes it.
 */
#include "auth/rate_limiter.h"

#include <algorithm>

namespace tolvani {
namespace {

constexpr std::size_t kBucketsBeforeSweep = 10000;

}  // namespace

double RateLimiter::refilled(const Bucket& bucket, Clock::time_point now) const {
    // With 60 attempts a minute, a bucket emptied 1.5 s ago has 0.025 periods behind it and holds
    // 1.5 tokens.
    double periods = std::chrono::duration<double>(now - bucket.updated) / period_;
    return std::min<double>(per_period_, bucket.tokens + periods * per_period_);
}

void RateLimiter::forget_full_buckets(Clock::time_point now) {
    // A full bucket behaves like a missing one, so dropping it forgets nothing.
    std::erase_if(buckets_, [&](const auto& entry) { return refilled(entry.second, now) >= per_period_; });
}

bool RateLimiter::try_acquire(const std::string& key, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    if (buckets_.size() >= kBucketsBeforeSweep) {
        forget_full_buckets(now);
    }
    auto [entry, inserted] = buckets_.try_emplace(key, Bucket{static_cast<double>(per_period_), now});
    Bucket& bucket = entry->second;
    bucket.tokens = refilled(bucket, now);
    // Stored even when the attempt is refused, or the next call would credit the same time twice.
    bucket.updated = now;
    if (bucket.tokens < 1.0) {
        return false;
    }
    bucket.tokens -= 1.0;
    return true;
}

bool RateLimiter::has_attempt(const std::string& key, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    auto entry = buckets_.find(key);
    return entry == buckets_.end() || refilled(entry->second, now) >= 1.0;
}

}  // namespace tolvani
