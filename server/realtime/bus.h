#pragma once

#include <soci/soci.h>

#include <boost/asio/awaitable.hpp>

#include "realtime/bus_message.h"

namespace tolvani {

// Carries BusMessages to the sockets of every node.
class Bus {
  public:
    virtual ~Bus() = default;

    // Blocking, at start-up: gets ready to carry messages.
    virtual void start() = 0;
    // Ends the work that waits for ever (listening, periodic clean-ups); thread-safe. Messages under way
    // are still carried.
    virtual void stop() {}

    // Inside the caller's database work: travels once the transaction commits, not at all on a rollback.
    virtual void publish(soci::session& session, const BusMessage& message) = 0;
    // On its own, at once.
    virtual boost::asio::awaitable<void> publish(BusMessage message) = 0;
};

}  // namespace tolvani
