#pragma once

#include <libpq-fe.h>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/thread_pool.hpp>
#include <functional>
#include <string>

#include "core/loop_timer.h"
#include "core/outage_log.h"

namespace tolvani {

// A connection of its own that LISTENs on one PostgreSQL notification channel and hands every payload,
// in order, to the receiver. A lost connection is made again; each time the connection listens,
// `relistened` runs before the next payload, so that the owner can fetch what was notified meanwhile.
class PostgresListener {
  public:
    using Receiver = std::function<boost::asio::awaitable<void>(std::string payload)>;
    using Relistened = std::function<boost::asio::awaitable<void>()>;

    PostgresListener(boost::asio::io_context& io, std::string conninfo, std::string channel,
                     Receiver receiver, Relistened relistened);
    ~PostgresListener();
    PostgresListener(const PostgresListener&) = delete;
    PostgresListener& operator=(const PostgresListener&) = delete;

    // Blocking: connects and listens, or throws; then receives on the io_context.
    void start();
    // Ends receiving, and reconnecting; thread-safe.
    void stop();

  private:
    // Blocking; false on failure, which outage_ logs.
    bool connect();
    void disconnect();
    boost::asio::awaitable<void> receive_loop();
    boost::asio::awaitable<void> reconnect();
    boost::asio::awaitable<bool> receive_pending();

    std::string conninfo_;
    std::string channel_;
    Receiver receiver_;
    Relistened relistened_;
    PGconn* connection_ = nullptr;
    boost::asio::any_io_executor strand_;  // of the receiving, and of what follows
    boost::asio::posix::stream_descriptor descriptor_;
    LoopTimer reconnect_pause_;
    OutageLog outage_;
    bool stopped_ = false;
    boost::asio::thread_pool connector_{1};
};

}  // namespace tolvani
