/*
 * Keeps one libpq connection listening on a channel and feeds each payload to a callback. start()
 * makes the first connection on the calling thread, then spawns receive_loop() on the strand,
 * which runs the relisten callback before its first wait. When the connection is lost, reconnect()
 * closes it, retries connect() on the one-thread pool and runs that callback again. connection_
 * and descriptor_ pass between strand and pool without a lock, because the loop awaits each
 * attempt.
 */
#include "realtime/postgres_listener.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <stdexcept>

#include "core/log.h"
#include "core/offload.h"
#include "store/postgres_notices.h"

namespace tolvani {
namespace asio = boost::asio;

namespace {

constexpr auto kReconnectDelay = std::chrono::seconds(1);

}  // namespace

PostgresListener::PostgresListener(asio::io_context& io, std::string conninfo, std::string channel,
                                   Receiver receiver, Relistened relistened)
    : conninfo_(std::move(conninfo)),
      channel_(std::move(channel)),
      receiver_(std::move(receiver)),
      relistened_(std::move(relistened)),
      strand_(asio::make_strand(io)),
      descriptor_(strand_),
      reconnect_pause_(strand_),
      outage_(log::bus(), "the bus's listening connection") {}

PostgresListener::~PostgresListener() {
    // An attempt may still be running connect() on the pool thread and setting connection_ and
    // descriptor_, so it has to end before they are torn down.
    connector_.join();
    disconnect();
}

void PostgresListener::start() {
    if (!connect()) {
        throw std::runtime_error("cannot listen for deliveries of other nodes");
    }
    asio::co_spawn(strand_, receive_loop(), asio::detached);
}

void PostgresListener::stop() {
    reconnect_pause_.stop();
    // The loop uses stopped_ and descriptor_ on the strand, so they are changed there. The cancel
    // ends a wait under way; the flag ends the loop when the stop comes while a payload is being
    // handled.
    asio::post(strand_, [this] {
        stopped_ = true;
        boost::system::error_code not_open;  // while reconnecting
        descriptor_.cancel(not_open);
    });
}

bool PostgresListener::connect() {
    // libpq returns a connection object for a failed attempt too, so the failing paths read its
    // error before PQfinish. The members are set only after success.
    PGconn* connection = PQconnectdb(conninfo_.c_str());
    if (PQstatus(connection) != CONNECTION_OK) {
        outage_.failed(PQerrorMessage(connection));
        PQfinish(connection);
        return false;
    }
    // The channel name is a constant of this program, never input; LISTEN takes no parameters.
    PGresult* result = PQexec(connection, ("LISTEN " + channel_).c_str());
    bool listening = PQresultStatus(result) == PGRES_COMMAND_OK;
    PQclear(result);
    if (!listening || PQsetnonblocking(connection, 1) != 0) {
        outage_.failed(PQerrorMessage(connection));
        PQfinish(connection);
        return false;
    }
    log_postgres_notices(connection);
    connection_ = connection;
    descriptor_.assign(PQsocket(connection_));
    return true;
}

void PostgresListener::disconnect() {
    if (!connection_) {
        return;
    }
    // libpq owns the descriptor: take it back from Asio before libpq closes it.
    descriptor_.release();
    PQfinish(connection_);
    connection_ = nullptr;
}

asio::awaitable<void> PostgresListener::receive_loop() {
    co_await relistened_();
    while (!stopped_) {
        auto [error] = co_await descriptor_.async_wait(asio::posix::descriptor_base::wait_read,
                                                       asio::as_tuple(asio::use_awaitable));
        if (error == asio::error::operation_aborted) {
            co_return;
        }
        bool connected = !error;
        if (connected) {
            connected = co_await receive_pending();
        }
        if (!connected) {
            outage_.failed("the connection ended");
            co_await reconnect();
        }
    }
}

asio::awaitable<bool> PostgresListener::receive_pending() {
    if (PQconsumeInput(connection_) == 0) {
        co_return false;
    }
    // One readable event can bring several notifications. They are all taken before the next wait,
    // as bytes libpq has already read do not make the socket readable again.
    while (PGnotify* notification = PQnotifies(connection_)) {
        std::string payload = notification->extra;
        PQfreemem(notification);
        co_await receiver_(std::move(payload));
    }
    co_return PQstatus(connection_) == CONNECTION_OK;
}

asio::awaitable<void> PostgresListener::reconnect() {
    disconnect();
    for (;;) {
        bool connected = co_await offload(connector_.get_executor(), [this] { return connect(); });
        if (connected) {
            break;
        }
        const bool retrying = co_await reconnect_pause_.wait(kReconnectDelay);
        if (!retrying) {
            co_return;
        }
    }
    outage_.reached();
    co_await relistened_();
}

}  // namespace tolvani
