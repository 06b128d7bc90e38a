/*
 * Keeps the accepted connections in a set under a mutex and ends them by posting to each one's
 * strand, where its cancellation signal is emitted.
 */
#include "net/open_connections.h"

#include <boost/asio/post.hpp>

namespace tolvani {
namespace asio = boost::asio;

std::shared_ptr<OpenConnections::Connection> OpenConnections::add(asio::any_io_executor strand) {
    std::lock_guard lock(mutex_);
    // Checked under the lock that end_all sets the flag in, so a connection is either in the set
    // when end_all walks it or refused here.
    if (ending_all_) {
        return nullptr;
    }
    auto connection = std::make_shared<Connection>(std::move(strand));
    connections_.insert(connection);
    return connection;
}

void OpenConnections::remove(const std::shared_ptr<Connection>& connection) {
    // A cancellation posted earlier may still run after this; it holds the connection alive, sees
    // the flag and emits nothing.
    connection->ended = true;
    std::lock_guard lock(mutex_);
    connections_.erase(connection);
}

void OpenConnections::end_all() {
    {
        std::lock_guard lock(mutex_);
        ending_all_ = true;
    }
    end_where([](const Connection&) { return true; });
}

void OpenConnections::end_idle(std::chrono::milliseconds idle_for) {
    end_where([idle_for](const Connection& connection) {
        return connection.waiting_in && connection.waiting_in->size() == 0 &&
               std::chrono::steady_clock::now() - connection.waiting_since >= idle_for;
    });
}

template <class Predicate>
void OpenConnections::end_where(Predicate should_end) {
    std::lock_guard lock(mutex_);
    // post never runs the work inline, so no signal is emitted under the mutex.
    for (const std::shared_ptr<Connection>& connection : connections_) {
        // The signal and what the predicate reads belong to the connection's strand.
        asio::post(connection->executor, [connection, should_end] {
            if (!connection->ended && should_end(*connection)) {
                connection->cancel.emit(asio::cancellation_type::terminal);
            }
        });
    }
}

}  // namespace tolvani
