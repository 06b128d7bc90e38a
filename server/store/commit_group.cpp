#include "store/commit_group.h"

#include "core/log.h"
#include "core/status.h"

namespace tolvani {
namespace {

void run_in_savepoint(soci::session& session, const CommitGroup::Work& work, std::exception_ptr& failure) {
    session << "SAVEPOINT grouped_write";
    try {
        work(session);
    } catch (...) {
        failure = std::current_exception();
        session << "ROLLBACK TO grouped_write";
    }
    session << "RELEASE grouped_write";
}

void roll_back(soci::session& session) {
    try {
        session << "ROLLBACK";
    } catch (const std::exception& error) {
        log::database().debug("no transaction to roll back: {}", error.what());
    }
}

}  // namespace

void CommitGroup::run(const Work& work) {
    Write mine{&work, nullptr, false};
    std::unique_lock lock(mutex_);
    waiting_.push_back(&mine);
    while (!mine.done) {
        committed_.wait(lock, [&] { return mine.done || !committing_; });
        if (mine.done) {
            break;
        }
        // No commit is running: this thread commits everything that waits, its own write included.
        committing_ = true;
        std::vector<Write*> group;
        group.swap(waiting_);
        lock.unlock();
        if (metrics_) {
            metrics_->commit_group_writes.Observe(static_cast<double>(group.size()));
        }
        commit(group);
        lock.lock();
        for (Write* write : group) {
            write->done = true;
        }
        committing_ = false;
        committed_.notify_all();
    }
    if (mine.commit_failed) {
        throw storage_unavailable();
    }
    if (mine.failure) {
        std::rethrow_exception(mine.failure);
    }
}

void CommitGroup::commit(const std::vector<Write*>& group) {
    std::lock_guard writer(writer_);
    soci::session& session = session_;
    try {
        session << "BEGIN IMMEDIATE";
        for (Write* write : group) {
            run_in_savepoint(session, *write->work, write->failure);
        }
        session << "COMMIT";
    } catch (const std::exception& error) {
        // The error object stays on this thread: its waiters each get a copy of their own.
        log::database().error("a group of {} writes failed: {}", group.size(), error.what());
        roll_back(session);
        for (Write* write : group) {
            write->commit_failed = !write->failure;
        }
    }
}

}  // namespace tolvani
