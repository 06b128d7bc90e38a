#pragma once

#include <soci/soci.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace tolvani {

// Copies SQLite's write-ahead log into the database file on a connection and thread of its own. SQLite
// would otherwise do it inside the commit that fills the log, and every write waits for that commit.
// Passive checkpoints take no write lock: writers go on meanwhile. They never shorten the log, though,
// and under steady reads and writes they cannot restart it either, so it would grow without end: once
// it holds kTruncateBytes, or when writes pause, a checkpoint that restarts it follows. That one holds
// every writer for its duration, and it waits for readers of the log only briefly: past kReaderWait it
// gives up until the next round rather than hold the writers for seconds.
// SQLite flushes the database file only in a checkpoint that copies the whole log, which under steady
// writes is the restart alone: it would flush every page copied since the last restart while holding
// the writers. So each round flushes what it copied itself, and the restart only what came since. That
// makes a restart's cost independent of the log's size, so a large log restarts seldom (measured in
// docs/scaling.md).
class WalCheckpointer {
  public:
    static constexpr std::chrono::milliseconds kInterval{200};
    static constexpr std::uintmax_t kTruncateBytes = 256 * 1024 * 1024;
    static constexpr std::chrono::milliseconds kReaderWait{10};

    // `open` opens the checkpointer's connection; `writer` is the mutex the process's writers hold.
    template <class Open>
    WalCheckpointer(std::mutex& writer, Open open) : writer_(writer) {
        open(session_);
        session_ << "PRAGMA busy_timeout=" << kReaderWait.count();
        session_ << "PRAGMA page_size", soci::into(page_bytes_);
        thread_ = std::thread([this] { run(); });
    }
    ~WalCheckpointer();
    WalCheckpointer(const WalCheckpointer&) = delete;
    WalCheckpointer& operator=(const WalCheckpointer&) = delete;

  private:
    // What `PRAGMA wal_checkpoint` reports: the frames in the log, and how many of them are in the database.
    struct LogState {
        int frames = 0;
        int copied = 0;
        bool busy = false;
    };

    void run();
    void checkpoint();
    LogState run_checkpoint(const char* mode);
    void flush_database_file();

    std::mutex& writer_;
    soci::session session_;
    std::uintmax_t page_bytes_ = 4096;
    int frames_before_ = 0;
    int copied_before_ = 0;
    bool failing_ = false;
    std::mutex mutex_;
    std::condition_variable stop_requested_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace tolvani
