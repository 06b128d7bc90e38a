#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "realtime/bus_message.h"
#include "realtime/presence_tracker.h"
#include "realtime/socket.h"

namespace tolvani {

// The sockets connected to this node, by user, at most `per_user` each. Tells presence when a user's
// first socket with the status shown comes and their last one goes. Thread-safe.
class SocketRegistry {
  public:
    SocketRegistry(PresenceTracker& presence, std::size_t per_user)
        : presence_(presence), per_user_(per_user) {}

    // False when the user holds as many sockets as allowed already. After close_all the socket is closed
    // the same way at once: its upgrade was under way while the others were closed.
    bool add(const std::shared_ptr<Socket>& socket);
    void remove(const std::shared_ptr<Socket>& socket);

    // Serves a bus message to the sockets it names on this node.
    void dispatch(const BusMessage& message);

    // Closes every socket, and each one added later, as when the node drains.
    void close_all(boost::beast::websocket::close_code code, const std::string& reason);
    // Drops every socket's connection at once, as when the node stops.
    void abort_all();
    std::size_t size() const;
    std::vector<std::shared_ptr<Socket>> all() const;

  private:
    struct UserSockets {
        std::vector<std::shared_ptr<Socket>> sockets;
        int showing_status = 0;
    };

    std::vector<std::shared_ptr<Socket>> sockets_of(const BusMessage& message) const;

    PresenceTracker& presence_;
    const std::size_t per_user_;
    mutable std::mutex mutex_;
    std::unordered_map<std::string, UserSockets> users_;
    struct Closing {
        boost::beast::websocket::close_code code;
        std::string reason;
    };
    std::optional<Closing> closed_with_;
};

}  // namespace tolvani
