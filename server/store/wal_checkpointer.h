#pragma once

#include <soci/soci.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

namespace tolvani {

// Copies SQLite's write-ahead log into the database file on a connection and thread of its own. SQLite
// would otherwise do it inside the commit that fills the log, and every write waits for that commit.
// Passive checkpoints take no write lock: writers go on meanwhile. They never shorten the log, though,
// and under steady reads and writes they cannot restart it either, so it would grow without end: once
// it passes kTruncateBytes, or when writes pause, a truncating checkpoint empties it.
class WalCheckpointer {
  public:
    static constexpr std::chrono::milliseconds kInterval{200};
    static constexpr std::uintmax_t kTruncateBytes = 16 * 1024 * 1024;

    // `open` opens the checkpointer's connection; `writer` is the mutex the process's writers hold.
    template <class Open>
    WalCheckpointer(std::filesystem::path log, std::mutex& writer, Open open)
        : log_(std::move(log)), writer_(writer) {
        open(session_);
        thread_ = std::thread([this] { run(); });
    }
    ~WalCheckpointer();
    WalCheckpointer(const WalCheckpointer&) = delete;
    WalCheckpointer& operator=(const WalCheckpointer&) = delete;

  private:
    void run();
    void checkpoint();
    std::uintmax_t log_bytes() const;

    std::filesystem::path log_;
    std::mutex& writer_;
    soci::session session_;
    int frames_before_ = 0;
    bool failing_ = false;
    std::mutex mutex_;
    std::condition_variable stop_requested_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace tolvani
