#pragma once

#include <spdlog/spdlog.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

namespace tolvani {

// Turns the failures of one outage into two lines: a warning at the first failure and, once something
// works again, a line with how many failures it saw and how long it lasted. Each failure between is a
// debug line only: every pooled connection and background loop fails several times a second meanwhile.
class OutageLog {
  public:
    // `what` names what is out of reach in both lines ("the database").
    OutageLog(spdlog::logger& logger, std::string what);

    void failed(std::string_view cause);
    // Cheap while nothing is out of reach: called after every piece of work that succeeds.
    void reached();

  private:
    spdlog::logger& logger_;
    const std::string what_;
    std::atomic<bool> out_of_reach_{false};
    std::mutex mutex_;
    std::int64_t failures_ = 0;
    std::chrono::steady_clock::time_point began_;
};

}  // namespace tolvani
