#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/steady_timer.hpp>

namespace tolvani {

// The pause of a background loop that another thread may end. The loop runs on executor(), the strand
// given, where stop() takes effect too.
class LoopTimer {
  public:
    explicit LoopTimer(boost::asio::any_io_executor strand);

    const boost::asio::any_io_executor& executor() const { return executor_; }
    // Waits `pause`; false once stopped, when the loop is to end.
    boost::asio::awaitable<bool> wait(std::chrono::steady_clock::duration pause);
    // Thread-safe; a wait under way ends at once.
    void stop();

  private:
    boost::asio::any_io_executor executor_;
    boost::asio::steady_timer timer_;
    bool stopped_ = false;  // on the strand
};

}  // namespace tolvani
