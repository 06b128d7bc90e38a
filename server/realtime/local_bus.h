#pragma once

#include <boost/asio/io_context.hpp>
#include <mutex>

#include "realtime/bus.h"
#include "realtime/socket_registry.h"
#include "store/database.h"

namespace tolvani {

// The bus of a single node on SQLite. Deliveries published inside a transaction wait in the
// bus_messages table: the drainer opens a write transaction of its own, which waits for the publishing
// one to end, so it reads them exactly when they have been committed.
class LocalBus : public Bus {
  public:
    LocalBus(Database& database, boost::asio::io_context& io, SocketRegistry& sockets);

    // Blocking: drops deliveries left over from an earlier run.
    void start() override;

    void publish(soci::session& session, const BusMessage& message) override;
    boost::asio::awaitable<void> publish(BusMessage message) override;

  private:
    void wake();
    boost::asio::awaitable<void> drain_loop();

    Database& database_;
    boost::asio::io_context& io_;
    SocketRegistry& sockets_;
    std::mutex mutex_;
    bool draining_ = false;
    bool woken_ = false;
};

}  // namespace tolvani
