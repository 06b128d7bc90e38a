#include "store/wal_checkpointer.h"

#include "core/log.h"

namespace tolvani {

WalCheckpointer::~WalCheckpointer() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    stop_requested_.notify_all();
    thread_.join();
}

void WalCheckpointer::run() {
    std::unique_lock lock(mutex_);
    while (!stop_requested_.wait_for(lock, kInterval, [this] { return stopping_; })) {
        try {
            checkpoint();
            if (failing_) {
                log::database().info("checkpoints succeed again");
                failing_ = false;
            }
        } catch (const std::exception& error) {
            // Once, not five times a second while the disk stays full.
            if (!failing_) {
                log::database().warn("checkpoint failed: {}", error.what());
                failing_ = true;
            }
        }
    }
}

void WalCheckpointer::checkpoint() {
    int busy = 0;
    int frames = 0;
    int copied = 0;
    session_ << "PRAGMA wal_checkpoint(PASSIVE)", soci::into(busy), soci::into(frames), soci::into(copied);
    bool paused = frames > 0 && frames == frames_before_;
    bool full = static_cast<std::uintmax_t>(frames) * page_bytes_ >= kTruncateBytes;
    frames_before_ = frames;
    if (!paused && !full) {
        return;
    }
    // Writers of this process wait on their mutex meanwhile rather than in SQLite's busy loop. In a pause
    // that costs nobody anything, and the log file is cut to nothing; under load the log restarts from
    // its beginning instead, in the file as it is, which takes a fraction of the time.
    std::lock_guard writer(writer_);
    session_ << (paused ? "PRAGMA wal_checkpoint(TRUNCATE)" : "PRAGMA wal_checkpoint(RESTART)"),
        soci::into(busy), soci::into(frames), soci::into(copied);
    if (busy) {
        log::database().warn("the write-ahead log could not be emptied; readers still use it");
    }
    // Until the next write the log still counts its old frames: unchanged next time, they make a pause.
    frames_before_ = paused ? 0 : frames;
}

}  // namespace tolvani
