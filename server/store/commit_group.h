#pragma once

#include <soci/soci.h>

#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "metrics/metrics.h"
#include "store/kept_statements.h"

namespace tolvani {

// Group commit for SQLite, whose commits each wait for the disk. Writes that arrive while a commit is
// under way wait for it, then commit together in one transaction, each in a savepoint of its own: a
// write that fails rolls back alone, and one flush to disk makes the whole group durable. All groups
// use one connection on a writer thread of their own, whose page cache stays valid because no other
// connection writes meanwhile. Its statements stay prepared from group to group (KeptStatements), so
// that a large group after a slow flush does not spend its time preparing them. A queued write holds
// no database thread, so the group can hold as many writes as there are waiting requests, and reads
// are never queued behind writes waiting for the disk.
class CommitGroup {
  public:
    using Work = std::function<void(soci::session&)>;
    // Called on the writer thread once the write's transaction has ended: with null when it committed,
    // with what `work` threw (its savepoint rolled back, the others unharmed), or with
    // storage_unavailable() when the commit itself failed, a fresh error for each write.
    using Finish = std::function<void(std::exception_ptr)>;

    // `writer` is held around each transaction, so that the process's other writers queue for it. With
    // `metrics`, the size of each group is counted.
    CommitGroup(soci::session& session, std::mutex& writer, const DatabaseMetrics* metrics);
    ~CommitGroup();
    CommitGroup(const CommitGroup&) = delete;
    CommitGroup& operator=(const CommitGroup&) = delete;

    // Queues `work` for the next group and returns at once.
    void submit(Work work, Finish finish);

    // The blocking form: returns once the transaction holding `work` has committed, and rethrows what
    // submit would pass to `finish`.
    void run(const Work& work);

  private:
    struct Write {
        Work work;
        Finish finish;
        std::exception_ptr failure;
    };

    void write_groups();
    void commit(std::vector<Write>& group);

    soci::session& session_;
    KeptStatements kept_{session_};
    std::mutex& writer_;
    prometheus::Histogram* group_writes_;  // none without metrics
    std::mutex mutex_;
    std::condition_variable queued_;
    std::vector<Write> waiting_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace tolvani
