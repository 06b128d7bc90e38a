/*
 * Queued writes pass from the submitting threads to one writer thread through waiting_, which
 * mutex_ guards together with stopping_. The thread takes the whole queue as a group, runs it in
 * one transaction and only then reports to each write, so no caller hears of success before
 * COMMIT. An error thrown by a write stays in that write's failure, while an error in the
 * transaction's own statements reaches the whole group.
 */
#include "store/commit_group.h"

#include <future>

#include "core/log.h"
#include "core/status.h"

namespace tolvani {
namespace {

void run_in_savepoint(soci::session& session, const CommitGroup::Work& work, std::exception_ptr& failure) {
    run_kept(session, "SAVEPOINT grouped_write");
    try {
        work(session);
    } catch (...) {
        failure = std::current_exception();
        run_kept(session, "ROLLBACK TO grouped_write");
    }
    // ROLLBACK TO undoes the work but leaves the savepoint open, so both paths release it before
    // the next write opens one of the same name.
    run_kept(session, "RELEASE grouped_write");
}

void roll_back(soci::session& session) {
    try {
        session << "ROLLBACK";
    } catch (const std::exception& error) {
        // Expected when BEGIN itself failed, hence only a debug message.
        log::database().debug("no transaction to roll back: {}", error.what());
    }
}

}  // namespace

// thread_ is declared last, so the members write_groups uses exist before it starts.
CommitGroup::CommitGroup(soci::session& session, std::mutex& writer, const DatabaseMetrics* metrics)
    : session_(session),
      writer_(writer),
      group_writes_(metrics ? &metrics->commit_group_writes() : nullptr),
      thread_([this] { write_groups(); }) {}

CommitGroup::~CommitGroup() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    queued_.notify_one();
    thread_.join();
}

void CommitGroup::submit(Work work, Finish finish) {
    {
        std::lock_guard lock(mutex_);
        waiting_.push_back({std::move(work), std::move(finish), nullptr});
    }
    queued_.notify_one();
}

// Must not be called from a write's own work: the writer thread would wait for itself.
void CommitGroup::run(const Work& work) {
    std::promise<void> committed;
    submit([&work](soci::session& session) { work(session); },
           [&committed](std::exception_ptr failure) {
               if (failure) {
                   committed.set_exception(failure);
               } else {
                   committed.set_value();
               }
           });
    committed.get_future().get();
}

void CommitGroup::write_groups() {
    KeptStatements::InPlace kept(kept_);
    std::unique_lock lock(mutex_);
    for (;;) {
        queued_.wait(lock, [&] { return stopping_ || !waiting_.empty(); });
        if (waiting_.empty()) {
            return;  // stopping, and every queued write has been committed
        }
        // Everything that queued during the last commit goes into this one.
        std::vector<Write> group;
        group.swap(waiting_);
        // Submitters can queue during the slow commit, and a finish callback can submit again
        // without deadlock.
        lock.unlock();
        if (group_writes_) {
            group_writes_->Observe(static_cast<double>(group.size()));
        }
        commit(group);
        for (Write& write : group) {
            write.finish(write.failure);
        }
        lock.lock();
    }
}

void CommitGroup::commit(std::vector<Write>& group) {
    std::lock_guard writer(writer_);
    soci::session& session = session_;
    try {
        run_kept(session, "BEGIN IMMEDIATE");
        for (Write& write : group) {
            run_in_savepoint(session, write.work, write.failure);
        }
        run_kept(session, "COMMIT");
    } catch (const std::exception& error) {
        // The error object stays on this thread: its waiters each get a copy of their own.
        log::database().error("a group of {} writes failed: {}", group.size(), error.what());
        roll_back(session);
        kept_.forget();
        for (Write& write : group) {
            // If the second of three writes threw and COMMIT then fails, it keeps its own error;
            // the first and third get storage_unavailable().
            if (!write.failure) {
                write.failure = std::make_exception_ptr(storage_unavailable());
            }
        }
    }
}

}  // namespace tolvani
