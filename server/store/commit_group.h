#pragma once

#include <soci/soci.h>

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <vector>

#include "metrics/metrics.h"

namespace tolvani {

// Group commit for SQLite, whose commits each wait for the disk. Writes that arrive while a commit is
// under way wait for it, then commit together in one transaction, each in a savepoint of its own: a
// write that fails rolls back alone, and one flush to disk makes the whole group durable. All groups
// use one connection, whose page cache stays valid because no other connection writes meanwhile.
class CommitGroup {
  public:
    using Work = std::function<void(soci::session&)>;

    // `writer` is held around each transaction, so that the process's other writers queue for it. With
    // `metrics`, the size of each group is counted.
    CommitGroup(soci::session& session, std::mutex& writer, const DatabaseMetrics* metrics)
        : session_(session), writer_(writer), metrics_(metrics) {}

    // Returns once the transaction holding `work` has committed. Rethrows what `work` threw (its
    // savepoint rolled back, the others unharmed); when the commit itself fails, throws
    // storage_unavailable(), a fresh error for each write.
    void run(const Work& work);

  private:
    struct Write {
        const Work* work;
        std::exception_ptr failure;  // thrown by this write's own work, so rethrown by its thread only
        bool commit_failed = false;
        bool done = false;
    };

    void commit(const std::vector<Write*>& group);

    soci::session& session_;
    std::mutex& writer_;
    const DatabaseMetrics* metrics_;
    std::mutex mutex_;
    std::condition_variable committed_;
    std::vector<Write*> waiting_;
    bool committing_ = false;
};

}  // namespace tolvani
