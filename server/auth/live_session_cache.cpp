/*
 * Remembers for a short while which sessions were found live, and for which user. A caller reads
 * generation() before looking a session up and hands that number to remember(), which stores the
 * result only if nothing was revoked in between. One mutex guards the entries and the counter.
 */
#include "auth/live_session_cache.h"

#include <iterator>

namespace tolvani {

std::uint64_t LiveSessionCache::generation() {
    std::lock_guard lock(mutex_);
    return revocations_;
}

bool LiveSessionCache::contains(const Caller& caller, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    auto entry = entries_.find(caller.session_id);
    return entry != entries_.end() && entry->second.until > now && entry->second.user_id == caller.user_id;
}

void LiveSessionCache::remember(const Caller& caller, std::uint64_t asked_at, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    // If a lookup starts at 4 and a logout raises the counter to 5, storing its answer would bring
    // the ended session back.
    if (asked_at != revocations_) {
        return;
    }
    forget_stale(now);
    entries_.insert_or_assign(caller.session_id, Entry{caller.user_id, now + kFreshness});
}

void LiveSessionCache::forget_session(const std::string& session_id) {
    std::lock_guard lock(mutex_);
    ++revocations_;
    entries_.erase(session_id);
}

void LiveSessionCache::forget_user(const std::string& user_id) {
    std::lock_guard lock(mutex_);
    ++revocations_;
    std::erase_if(entries_, [&](const auto& entry) { return entry.second.user_id == user_id; });
}

// Called with the mutex already held; it must not lock again.
void LiveSessionCache::forget_stale(Clock::time_point now) {
    // At most one sweep per freshness period keeps the map to the sessions of the last few seconds.
    if (now - last_sweep_ < kFreshness) {
        return;
    }
    last_sweep_ = now;
    std::erase_if(entries_, [&](const auto& entry) { return entry.second.until <= now; });
}

}  // namespace tolvani
