#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <chrono>
#include <memory>
#include <mutex>
#include <unordered_set>

namespace tolvani {

// The connections an HTTP server has accepted, so that it can end them on their own strands: each
// connection's coroutine is spawned bound to its cancellation signal, which only its strand emits.
// Thread-safe.
class OpenConnections {
  public:
    struct Connection {
        explicit Connection(boost::asio::any_io_executor strand) : executor(std::move(strand)) {}

        boost::asio::any_io_executor executor;
        // The rest is touched on the strand only.
        boost::asio::cancellation_signal cancel;
        bool ended = false;
        // While the connection waits for its next request: the buffer that takes it, empty until the
        // request's first byte.
        const boost::beast::flat_buffer* waiting_in = nullptr;
        std::chrono::steady_clock::time_point waiting_since;
    };

    // Marks a connection as waiting for its next request in `buffer` for as long as it lives.
    class Waiting {
      public:
        Waiting(Connection& connection, const boost::beast::flat_buffer& buffer) : connection_(connection) {
            connection_.waiting_in = &buffer;
            connection_.waiting_since = std::chrono::steady_clock::now();
        }
        ~Waiting() { connection_.waiting_in = nullptr; }
        Waiting(const Waiting&) = delete;
        Waiting& operator=(const Waiting&) = delete;

      private:
        Connection& connection_;
    };

    // A connection about to be spawned on `strand`; none once end_all ran, when it is to be dropped.
    std::shared_ptr<Connection> add(boost::asio::any_io_executor strand);
    // On the connection's strand, once its coroutine has ended.
    void remove(const std::shared_ptr<Connection>& connection);

    // Cancels every connection, and refuses those added from now on.
    void end_all();
    // Cancels the connections that have waited at least `idle_for` for a next request and received no
    // byte of it.
    void end_idle(std::chrono::milliseconds idle_for);

  private:
    template <class Predicate>
    void end_where(Predicate should_end);

    std::mutex mutex_;
    std::unordered_set<std::shared_ptr<Connection>> connections_;
    bool ending_all_ = false;
};

}  // namespace tolvani
