#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

#include "core/caller.h"

namespace tolvani {

// Sessions the database found live a moment ago, so that a player's stream of requests does not ask
// it on every one. Revocation on this node drops the entries at once; a session revoked on another
// node still passes here for at most kFreshness, well inside the interval at which an open socket's
// session is checked anyway. Safe across threads.
class LiveSessionCache {
  public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::seconds kFreshness{5};

    // Taken before the database is asked; remember() refuses an answer that a revocation overtook.
    std::uint64_t generation();
    bool contains(const Caller& caller, Clock::time_point now = Clock::now());
    void remember(const Caller& caller, std::uint64_t asked_at, Clock::time_point now = Clock::now());
    void forget_session(const std::string& session_id);
    void forget_user(const std::string& user_id);

  private:
    struct Entry {
        std::string user_id;
        Clock::time_point until;
    };

    void forget_stale(Clock::time_point now);

    std::mutex mutex_;
    std::unordered_map<std::string, Entry> entries_;  // by session id
    std::uint64_t revocations_ = 0;
    Clock::time_point last_sweep_{};
};

}  // namespace tolvani
