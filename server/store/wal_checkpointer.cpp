#include "store/wal_checkpointer.h"

#include <spdlog/spdlog.h>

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
            session_ << "PRAGMA wal_checkpoint(PASSIVE)";
        } catch (const std::exception& error) {
            spdlog::warn("database: checkpoint failed: {}", error.what());
        }
    }
}

}  // namespace tolvani
