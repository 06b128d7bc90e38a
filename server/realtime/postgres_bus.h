#pragma once

#include <boost/asio/io_context.hpp>
#include <mutex>
#include <string>
#include <vector>

#include "core/loop_timer.h"
#include "realtime/bus.h"
#include "realtime/postgres_listener.h"
#include "realtime/seen_deliveries.h"
#include "realtime/socket_registry.h"
#include "store/database.h"

namespace tolvani {

// One NOTIFY's messages, one per line, under its number in bus_log.
struct LoggedBatch {
    long long seq = 0;
    std::string messages;
};

// The bus of many nodes on one PostgreSQL: messages travel as NOTIFYs that all nodes LISTEN to. A node
// sends what gathered while its last NOTIFY went out in one transaction, several messages to a NOTIFY
// (one per line): PostgreSQL commits notifying transactions one at a time, each with its own disk
// flush, which a NOTIFY per message would make the limit of every node together.
//
// The same statement writes each NOTIFY's messages to bus_log, whose sequence number the NOTIFY carries
// (with the messages, or alone when they do not fit). A node whose listening connection was lost reads
// the log above the last numbers it handled once it listens again, and skips numbers it has handled, so
// that each message reaches its sockets once. The log keeps five minutes.
class PostgresBus : public Bus {
  public:
    PostgresBus(Database& database, boost::asio::io_context& io, SocketRegistry& sockets,
                std::string conninfo, std::string node_id);

    // Blocking: starts listening.
    void start() override;
    void stop() override;

    // Travels after the commit, so that the caller's transaction does not wait for the bus.
    void publish(soci::session& session, const BusMessage& message) override;
    // Serves this node's sockets at once, then the other nodes.
    boost::asio::awaitable<void> publish(BusMessage message) override;

  private:
    void enqueue(BusMessage message);
    boost::asio::awaitable<void> send_batches();
    void send(soci::session& session, const std::vector<std::string>& messages);
    void notify(soci::session& session, const std::string& messages);
    boost::asio::awaitable<void> prune_loop();

    boost::asio::awaitable<void> receive(std::string payload);
    boost::asio::awaitable<void> catch_up();
    // Hands the batch to this node's sockets unless its number was handled already.
    bool deliver_new(const LoggedBatch& batch);
    void deliver(std::string_view messages);

    Database& database_;
    boost::asio::io_context& io_;
    SocketRegistry& sockets_;
    std::string node_id_;
    PostgresListener listener_;
    LoopTimer prune_pause_;
    // Only on the listener's receiving coroutine:
    SeenDeliveries seen_;
    bool caught_up_before_ = false;
    std::mutex mutex_;
    std::vector<std::string> queue_;  // serialised messages not yet sent
    bool sending_ = false;
};

}  // namespace tolvani
