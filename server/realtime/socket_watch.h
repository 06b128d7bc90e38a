#pragma once

#include <atomic>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/io_context.hpp>
#include <chrono>

#include "auth/session_service.h"
#include "core/loop_timer.h"
#include "realtime/socket.h"
#include "realtime/socket_registry.h"

namespace tolvani {

// Looks after all sockets of the node from two loops, instead of two timers and coroutines in each
// socket: pings the silent ones and closes those that stay silent for the idle timeout, and closes
// those whose session has ended.
class SocketWatch {
  public:
    SocketWatch(boost::asio::io_context& io, SocketRegistry& sockets, SessionService& sessions,
                std::chrono::seconds idle_timeout, std::chrono::seconds session_check_interval);

    void start();
    // Ends both loops; thread-safe.
    void stop();

    // Closes the socket when its session is gone. A database that is down for a moment is not a reason
    // to drop the user.
    boost::asio::awaitable<void> check_session(Socket& socket);

  private:
    boost::asio::awaitable<void> watch_silence();
    boost::asio::awaitable<void> watch_sessions();
    // Each session once, however many sockets it holds.
    boost::asio::awaitable<void> check_sessions();
    // A database that is down for a moment counts as live.
    boost::asio::awaitable<bool> is_live(const Caller& caller);

    SocketRegistry& sockets_;
    SessionService& sessions_;
    std::chrono::milliseconds idle_timeout_;
    std::chrono::seconds session_check_interval_;
    LoopTimer silence_pause_;
    LoopTimer session_pause_;
    std::atomic<bool> stopped_{false};
};

}  // namespace tolvani
