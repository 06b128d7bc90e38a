/*
 * A cancellable pause whose flag and timer are touched on one strand, so they need no lock.
 */
#include "core/loop_timer.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace tolvani {
namespace asio = boost::asio;

LoopTimer::LoopTimer(asio::any_io_executor strand) : executor_(std::move(strand)), timer_(executor_) {}

asio::awaitable<bool> LoopTimer::wait(std::chrono::steady_clock::duration pause) {
    // Catches a stop() that ran between two waits, when there was nothing to cancel.
    if (stopped_) {
        co_return false;
    }
    timer_.expires_after(pause);
    // as_tuple returns the error as a value, so cancelling does not throw; the flag alone decides
    // the result.
    co_await timer_.async_wait(asio::as_tuple(asio::use_awaitable));
    co_return !stopped_;
}

void LoopTimer::stop() {
    // The posted handler uses `this`, so the timer object must live until it has run.
    asio::post(executor_, [this] {
        stopped_ = true;
        timer_.cancel();
    });
}

}  // namespace tolvani
