#pragma once

#include <boost/asio/io_context.hpp>
#include <string>

#include "realtime/bus.h"
#include "realtime/postgres_listener.h"
#include "realtime/socket_registry.h"
#include "store/database.h"

namespace tolvani {

// The bus of many nodes on one PostgreSQL: every message is a NOTIFY that all nodes LISTEN to, which
// PostgreSQL sends only when the publishing transaction commits. A message over NOTIFY's size limit is
// stored in bus_messages and the NOTIFY carries its id.
class PostgresBus : public Bus {
  public:
    PostgresBus(Database& database, boost::asio::io_context& io, SocketRegistry& sockets,
                std::string conninfo, std::string node_id);

    // Blocking: starts listening.
    void start() override;

    void publish(soci::session& session, const BusMessage& message) override;
    // Serves this node's sockets at once, then the other nodes.
    boost::asio::awaitable<void> publish(BusMessage message) override;

  private:
    boost::asio::awaitable<void> receive(std::string payload);

    Database& database_;
    SocketRegistry& sockets_;
    std::string node_id_;
    PostgresListener listener_;
};

}  // namespace tolvani
