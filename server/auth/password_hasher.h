#pragma once

#include <boost/asio/async_result.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "core/offload.h"

namespace tolvani {

// Argon2id hashing on a pool of its own: each hash takes ~64 MiB and ~80 ms, so the pool's size
// bounds how many run at once, and network threads never wait on one. Checks of existing accounts'
// passwords go ahead of new accounts' hashes, so that a flood of registrations leaves sign-ins their
// latency.
class PasswordHasher {
  public:
    explicit PasswordHasher(unsigned concurrency);
    ~PasswordHasher();

    // For a new account: waits behind every check.
    boost::asio::awaitable<std::string> hash(std::string password);
    boost::asio::awaitable<bool> verify(std::string stored_hash, std::string password);

    // Hashes and checks waiting for a thread of the pool.
    std::size_t waiting() const;

  private:
    using Job = std::function<void()>;
    enum class Lane { kCheck, kNewHash };

    // Queues work(), which runs on the pool once no job of an earlier lane waits.
    template <class Result, class Work>
    boost::asio::awaitable<Result> queued(Lane lane, Work work) {
        auto initiation = [this, lane](auto handler, Work work) {
            // Shared, since a queue of std::function holds only copyable jobs.
            auto run = run_and_resume(std::move(handler), std::move(work));
            auto job = std::make_shared<decltype(run)>(std::move(run));
            enqueue(lane, [job] { (*job)(); });
        };
        return boost::asio::async_initiate<const boost::asio::use_awaitable_t<>,
                                           void(std::exception_ptr, Result)>(
            std::move(initiation), boost::asio::use_awaitable, std::move(work));
    }

    template <class Handler, class Work>
    static auto run_and_resume(Handler handler, Work work) {
        return [handler = std::move(handler), work = std::move(work)]() mutable {
            std::exception_ptr failure;
            decltype(work()) result{};
            try {
                result = work();
            } catch (...) {
                failure = std::current_exception();
            }
            resume_awaiting(std::move(handler), failure, std::move(result));
        };
    }

    void enqueue(Lane lane, Job job);
    void run_next();

    mutable std::mutex mutex_;
    std::deque<Job> checks_;
    std::deque<Job> new_hashes_;
    boost::asio::thread_pool pool_;
};

}  // namespace tolvani
