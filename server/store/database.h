#pragma once

#include <soci/soci.h>

#include <atomic>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/thread_pool.hpp>
#include <chrono>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/offload.h"
#include "core/outage_log.h"
#include "metrics/metrics.h"
#include "store/commit_group.h"
#include "store/dialect.h"
#include "store/wal_checkpointer.h"

namespace tolvani {

// The file of a "sqlite:PATH" database URL; none for PostgreSQL.
std::optional<std::filesystem::path> sqlite_file_of(const std::string& url);

// A pool of connections to SQLite ("sqlite:PATH") or PostgreSQL (a postgresql:// URL or key=value
// connection string), with one database thread per connection. Every commit is durable. With
// `metrics`, it counts how long work waits for a database thread and how large SQLite's commit groups are.
class Database {
  public:
    Database(const std::string& url, unsigned connections, const DatabaseMetrics* metrics = nullptr);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    Dialect dialect() const { return dialect_; }
    unsigned connections() const { return connections_; }
    // Pooled connections that work holds now (SQLite's group commit has one of its own, not counted).
    unsigned connections_in_use() const { return in_use_.load(std::memory_order_relaxed); }

    // Runs work(session) on a database thread.
    template <class Work>
    boost::asio::awaitable<std::invoke_result_t<Work&, soci::session&>> run(Work work) {
        return offload(threads_.get_executor(),
                       [this, work = std::move(work), asked = std::chrono::steady_clock::now()]() mutable {
                           count_wait(asked);
                           return with_session(work);
                       });
    }

    // Runs work(session) on a database thread inside a write transaction, which commits when work
    // returns and rolls back when it throws. On SQLite, writes that meet commit together on the writer
    // thread of the CommitGroup: each is still all or nothing, and durable once the call returns.
    template <class Work>
    boost::asio::awaitable<std::invoke_result_t<Work&, soci::session&>> transact(Work work) {
        if (dialect_ == Dialect::kSqlite) {
            return grouped(std::move(work));
        }
        return offload(threads_.get_executor(),
                       [this, work = std::move(work), asked = std::chrono::steady_clock::now()]() mutable {
                           count_wait(asked);
                           return with_transaction(work);
                       });
    }

    // The blocking forms, for start-up, tools and tests.
    template <class Work>
    auto with_session(Work& work) {
        soci::session session(pool_);
        InUse in_use(in_use_);
        reconnect_if_lost(session);
        try {
            ReachedOnReturn reached(outage_);
            return work(session);
        } catch (const soci::soci_error& error) {
            refuse_if_unavailable(session, error);
            throw;
        }
    }

    template <class Work>
    auto with_transaction(Work& work) {
        soci::session session(pool_);
        InUse in_use(in_use_);
        reconnect_if_lost(session);
        try {
            ReachedOnReturn reached(outage_);
            return in_transaction(session, work);
        } catch (const soci::soci_error& error) {
            refuse_if_unavailable(session, error);
            throw;
        }
    }

    // The blocking form of transact.
    template <class Work>
    auto with_write(Work& work) {
        using Result = std::invoke_result_t<Work&, soci::session&>;
        if (dialect_ == Dialect::kPostgres) {
            return with_transaction(work);
        }
        if constexpr (std::is_void_v<Result>) {
            commit_group_->run([&](soci::session& session) { work(session); });
        } else {
            std::optional<Result> result;
            commit_group_->run([&](soci::session& session) { result.emplace(work(session)); });
            return std::move(*result);
        }
    }

    // Runs `action` on this thread once the write transaction open on it commits, never when it rolls
    // back; at once outside one. SQLite's grouped commits do not call it.
    static void after_commit(std::function<void()> action);

    // Runs work(session) inside a write transaction on a session the caller holds. `commit_sent`, when
    // given, is set once COMMIT is on its way: from then on a failure may have stored the work.
    template <class Work>
    auto in_transaction(soci::session& session, Work& work, bool* commit_sent = nullptr) {
        WriteTransaction transaction(session, dialect_, sqlite_writer_, commit_sent);
        if constexpr (std::is_void_v<std::invoke_result_t<Work&, soci::session&>>) {
            work(session);
            transaction.commit();
        } else {
            auto result = work(session);
            transaction.commit();
            return result;
        }
    }

    // in_transaction, and once more on a fresh connection when the connection turns out lost before
    // COMMIT was sent, so nothing was stored: a restart of PostgreSQL ends every pooled connection, and
    // only a statement finds out. `work` must leave nothing behind from the first try that a second
    // one would not overwrite.
    template <class Work>
    auto in_transaction_once_more_if_lost(soci::session& session, Work& work) {
        bool commit_sent = false;
        try {
            return in_transaction(session, work, &commit_sent);
        } catch (const soci::soci_error&) {
            if (commit_sent || !connection_lost(session)) {
                throw;
            }
        }
        reconnect_if_lost(session);
        return in_transaction(session, work);
    }

  private:
    // SQLite takes the write lock at BEGIN IMMEDIATE, so two writers never deadlock on an upgrade. The
    // writers of this process queue on a mutex first: SQLite would make them sleep and poll instead.
    class WriteTransaction {
      public:
        WriteTransaction(soci::session& session, Dialect dialect, std::mutex& sqlite_writer,
                         bool* commit_sent = nullptr);
        ~WriteTransaction();
        void commit();

      private:
        friend class Database;
        void leave();

        std::unique_lock<std::mutex> sqlite_writer_;
        soci::session& session_;
        bool open_ = true;
        bool* commit_sent_;
        std::vector<std::function<void()>> after_commit_;
        WriteTransaction* outer_;
    };

    // The write transaction open on this thread, for after_commit.
    static thread_local WriteTransaction* current_transaction_;

    // SQLite's transact: queues work for the commit group, so that no database thread waits for the
    // group's commit, and resumes the caller once it has committed.
    template <class Work>
    auto grouped(Work work) {
        using Result = std::invoke_result_t<Work&, soci::session&>;
        auto initiation = [this](auto handler, Work work) {
            using Handler = decltype(handler);
            struct Pending {
                Handler handler;
                Work work;
                std::conditional_t<std::is_void_v<Result>, bool, Result> result{};
            };
            auto pending = std::make_shared<Pending>(std::move(handler), std::move(work));
            commit_group_->submit(
                [this, pending, asked = std::chrono::steady_clock::now()](soci::session& session) {
                    count_wait(asked);
                    if constexpr (std::is_void_v<Result>) {
                        pending->work(session);
                    } else {
                        pending->result = pending->work(session);
                    }
                },
                [pending](std::exception_ptr failure) {
                    if constexpr (std::is_void_v<Result>) {
                        resume_awaiting(std::move(pending->handler), failure);
                    } else {
                        resume_awaiting(std::move(pending->handler), failure, std::move(pending->result));
                    }
                });
        };
        return boost::asio::async_initiate<const boost::asio::use_awaitable_t<>,
                                           typename OffloadSignature<Result>::type>(
            std::move(initiation), boost::asio::use_awaitable, std::move(work));
    }

    // Counts a pooled connection while it is held.
    struct InUse {
        explicit InUse(std::atomic<unsigned>& count) : count(count) { ++count; }
        ~InUse() { --count; }
        InUse(const InUse&) = delete;
        InUse& operator=(const InUse&) = delete;
        std::atomic<unsigned>& count;
    };

    // Ends a logged outage once a piece of work returns: a throw, even a refusal of the request's own,
    // proves nothing about the database.
    struct ReachedOnReturn {
        explicit ReachedOnReturn(OutageLog& outage) : outage(outage) {}
        ~ReachedOnReturn() {
            if (std::uncaught_exceptions() == exceptions) {
                outage.reached();
            }
        }
        ReachedOnReturn(const ReachedOnReturn&) = delete;
        ReachedOnReturn& operator=(const ReachedOnReturn&) = delete;
        OutageLog& outage;
        int exceptions = std::uncaught_exceptions();
    };

    void count_wait(std::chrono::steady_clock::time_point asked) const;
    void open_connection(soci::session& session, const std::string& url);
    // A PostgreSQL restart breaks pooled connections; the request that notices fails, the next ones
    // get a fresh connection. Throws ApiError 14 while the database cannot be reached.
    void reconnect_if_lost(soci::session& session);
    static bool connection_lost(soci::session& session);
    // Throws ApiError 14 when `error` means that the database is out of reach for now (connection lost,
    // SQLite locked by another process) rather than a fault of the request.
    void refuse_if_unavailable(soci::session& session, const soci::soci_error& error);

    Dialect dialect_;
    unsigned connections_;
    const DatabaseMetrics* metrics_;
    OutageLog outage_;
    std::mutex sqlite_writer_;
    soci::connection_pool pool_;
    std::atomic<unsigned> in_use_{0};
    soci::session group_session_;                  // SQLite: the connection of CommitGroup
    std::optional<CommitGroup> commit_group_;      // SQLite only
    std::optional<WalCheckpointer> checkpointer_;  // SQLite only
    boost::asio::thread_pool threads_;
};

}  // namespace tolvani
