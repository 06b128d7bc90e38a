#pragma once

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>

namespace tolvani::bench {

// Flushes a small write to the disk of `folder` every 10 ms while it lives, and counts the slow
// flushes: a run whose tail lines up with them met the disk's stalls rather than the server's own cost.
class FlushProbe {
  public:
    static constexpr double kSlowMs = 30;

    explicit FlushProbe(const std::filesystem::path& folder);
    ~FlushProbe();
    FlushProbe(const FlushProbe&) = delete;
    FlushProbe& operator=(const FlushProbe&) = delete;

    // Ends the flushes; "n of m disk flushes over 30 ms (slowest … ms)".
    std::string stop();

  private:
    void flush_until_stopped(int file);

    std::filesystem::path path_;
    // Written by the probe's thread, read once it has ended.
    int flushes_ = 0;
    int slow_ = 0;
    double slowest_ms_ = 0;
    std::atomic<bool> stopped_{false};
    std::thread thread_;
};

}  // namespace tolvani::bench
