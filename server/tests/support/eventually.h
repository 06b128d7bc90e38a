#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace tolvani::testing {

// Polls `condition` until it holds or the deadline passes; gives its last value. For state that other
// threads or nodes change without an event the test could wait on (presence, for one).
inline bool eventually(const std::function<bool()>& condition,
                       std::chrono::milliseconds deadline = std::chrono::seconds(10)) {
    auto end = std::chrono::steady_clock::now() + deadline;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

}  // namespace tolvani::testing
