/*
 * Times a 4 KiB write plus fdatasync again and again on a thread started by the constructor. The
 * counters are plain numbers, so stop() joins that thread before it reads them.
 */
#include "flush_probe.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <stdexcept>

namespace tolvani::bench {

namespace {

constexpr auto kPause = std::chrono::milliseconds(10);

}  // namespace

FlushProbe::FlushProbe(const std::filesystem::path& folder) : path_(folder / "flush-probe") {
    int file = open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (file < 0) {
        throw std::runtime_error("cannot create " + path_.string());
    }
    thread_ = std::thread([this, file] { flush_until_stopped(file); });
}

FlushProbe::~FlushProbe() {
    stop();
}

std::string FlushProbe::stop() {
    stopped_ = true;
    // The destructor comes here again after an explicit stop(); the join and the removal are then
    // skipped.
    if (thread_.joinable()) {
        thread_.join();
        std::filesystem::remove(path_);
    }
    std::array<char, 128> text{};
    std::snprintf(text.data(), text.size(), "%d of %d disk flushes over %.0f ms (slowest %.1f ms)", slow_,
                  flushes_, kSlowMs, slowest_ms_);
    return text.data();
}

void FlushProbe::flush_until_stopped(int file) {
    const std::array<char, 4096> page{};
    while (!stopped_) {
        auto started = std::chrono::steady_clock::now();
        // Writing at offset 0 keeps the file at one page. A failed write or flush ends the probe
        // early and keeps the counts so far.
        if (pwrite(file, page.data(), page.size(), 0) < 0 || fdatasync(file) != 0) {
            break;
        }
        double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
        ++flushes_;
        slow_ += ms > kSlowMs ? 1 : 0;
        slowest_ms_ = std::max(slowest_ms_, ms);
        // A 4 ms flush is followed by 6 ms of sleep, one over 10 ms by none.
        std::this_thread::sleep_until(started + kPause);
    }
    close(file);
}

}  // namespace tolvani::bench
