#pragma once

#include <soci/soci.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace tolvani {

// Copies SQLite's write-ahead log into the database file on a connection and thread of its own. SQLite
// would otherwise do it inside the commit that fills the log, and every write waits for that commit.
// Passive checkpoints take no write lock: writers go on meanwhile.
class WalCheckpointer {
  public:
    static constexpr std::chrono::milliseconds kInterval{200};

    // `open` opens the checkpointer's connection.
    template <class Open>
    explicit WalCheckpointer(Open open) {
        open(session_);
        thread_ = std::thread([this] { run(); });
    }
    ~WalCheckpointer();
    WalCheckpointer(const WalCheckpointer&) = delete;
    WalCheckpointer& operator=(const WalCheckpointer&) = delete;

  private:
    void run();

    soci::session session_;
    std::mutex mutex_;
    std::condition_variable stop_requested_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace tolvani
