#include "store/wal_checkpointer.h"

#include <soci/sqlite3/soci-sqlite3.h>

#include <stdexcept>
#include <string>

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

WalCheckpointer::LogState WalCheckpointer::run_checkpoint(const char* mode) {
    int busy = 0;
    LogState log;
    session_ << "PRAGMA wal_checkpoint(" << mode << ")", soci::into(busy), soci::into(log.frames),
        soci::into(log.copied);
    log.busy = busy != 0;
    return log;
}

void WalCheckpointer::flush_database_file() {
    auto* connection = static_cast<soci::sqlite3_session_backend*>(session_.get_backend())->conn_;
    sqlite_api::sqlite3_file* file = nullptr;
    sqlite_api::sqlite3_file_control(connection, "main", SQLITE_FCNTL_FILE_POINTER, &file);
    if (int code = file->pMethods->xSync(file, SQLITE_SYNC_NORMAL); code != SQLITE_OK) {
        throw std::runtime_error("flushing the database file failed with " + std::to_string(code));
    }
}

void WalCheckpointer::checkpoint() {
    LogState log = run_checkpoint("PASSIVE");
    if (log.copied > 0 && log.copied != copied_before_) {
        flush_database_file();
    }
    bool paused = log.frames > 0 && log.frames == frames_before_;
    bool full = static_cast<std::uintmax_t>(log.frames) * page_bytes_ >= kTruncateBytes;
    frames_before_ = log.frames;
    copied_before_ = log.copied;
    if (!paused && !full) {
        return;
    }
    if (full) {
        // What was written during the flush, copied now so that the writers need not wait for it.
        run_checkpoint("PASSIVE");
    }
    // Writers of this process wait on their mutex meanwhile rather than in SQLite's busy loop. In a pause
    // that costs nobody anything, and the log file is cut to nothing; under load the log restarts from
    // its beginning instead, in the file as it is, which takes a fraction of the time.
    std::lock_guard writer(writer_);
    log = run_checkpoint(paused ? "TRUNCATE" : "RESTART");
    if (log.busy) {
        log::database().warn("the write-ahead log could not be emptied; readers still use it");
    }
    // Until the next write the log still counts its old frames: unchanged next time, they make a pause.
    frames_before_ = paused ? 0 : log.frames;
    copied_before_ = paused ? 0 : log.copied;
}

}  // namespace tolvani
