/*
 * Delivers bus messages to this process's own sockets, with the bus_messages table as the waiting
 * room for those published inside a transaction. publish() with a session inserts a row and wakes
 * the drainer, which takes all rows out of the table and dispatches them in order of insertion.
 * mutex_ guards woken_ and draining_, which together keep at most one drainer running without
 * losing a wake-up.
 */
#include "realtime/local_bus.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>

#include "core/clock.h"
#include "core/ids.h"
#include "core/log.h"

namespace tolvani {
namespace asio = boost::asio;

LocalBus::LocalBus(Database& database, asio::io_context& io, SocketRegistry& sockets)
    : database_(database), io_(io), sockets_(sockets) {}

void LocalBus::start() {
    auto clear = [](soci::session& session) { session << "DELETE FROM bus_messages"; };
    try {
        database_.with_session(clear);
    } catch (const std::exception& error) {
        // On a full disk the server still serves reads; the leftovers go out with the next delivery.
        log::bus().warn("could not clear the deliveries of the last run: {}", error.what());
    }
}

void LocalBus::publish(soci::session& session, const BusMessage& message) {
    std::string id = random_uuid();
    std::string body = message.to_json();
    long long now = unix_seconds();
    session << "INSERT INTO bus_messages (id, body, created_at) VALUES (:id, :body, :now)", soci::use(id),
        soci::use(body), soci::use(now);
    wake();
}

asio::awaitable<void> LocalBus::publish(BusMessage message) {
    // Goes past the table, as there is no transaction to wait for. An awaitable starts when it is
    // awaited, so nothing is dispatched before that.
    sockets_.dispatch(message);
    co_return;
}

void LocalBus::wake() {
    {
        std::lock_guard lock(mutex_);
        // Set even when a drainer is running: it may already have read the table, and the flag
        // makes it look once more.
        woken_ = true;
        if (draining_) {
            return;
        }
        draining_ = true;
    }
    // Outside the lock: co_spawn may run the drainer at once on this thread.
    asio::co_spawn(io_, drain_loop(), asio::detached);
}

asio::awaitable<void> LocalBus::drain_loop() {
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            // Testing woken_ and clearing draining_ under one lock leaves no gap in which wake()
            // could count on a drainer that is about to end.
            if (!woken_) {
                draining_ = false;
                co_return;
            }
            // Cleared before the read, so a wake-up during the read brings another pass.
            woken_ = false;
        }
        try {
            // Reading and deleting share a transaction, so that the delete does not take rows that
            // were not read. The dispatch follows after it, outside the database work.
            std::vector<std::string> bodies = co_await database_.transact([](soci::session& session) {
                std::vector<std::string> bodies;
                soci::rowset<std::string> rows = session.prepare
                                                 << "SELECT body FROM bus_messages ORDER BY rowid";
                bodies.assign(rows.begin(), rows.end());
                session << "DELETE FROM bus_messages";
                return bodies;
            });
            for (const std::string& body : bodies) {
                // A body that does not parse is skipped; its row is already gone, so it cannot
                // hold up later ones.
                if (std::optional<BusMessage> message = BusMessage::from_json(body)) {
                    sockets_.dispatch(*message);
                }
            }
        } catch (const std::exception& error) {
            // The loop goes on after a failure but does not retry by itself: unless woken_ was set
            // meanwhile, it ends, and the next wake() starts a new drainer.
            log::bus().error("could not read deliveries: {}", error.what());
        }
    }
}

}  // namespace tolvani
