#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

namespace tolvani {

inline std::int64_t unix_seconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

inline std::int64_t unix_millis() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The time that turn clocks run on: the system's, which tests move forward instead of waiting days.
class Clock {
  public:
    std::int64_t now_millis() const { return unix_millis() + offset_millis_.load(); }
    void advance(std::chrono::milliseconds by) { offset_millis_ += by.count(); }

  private:
    std::atomic<std::int64_t> offset_millis_{0};
};

}  // namespace tolvani
