/*
 * Tracks sockets by user and routes bus messages to them. One mutex guards the map, the counts
 * behind presence and the closing state; the close and abort calls made under it only post to the
 * socket's strand, so they do not wait for the peer. add() and remove() report a user online while
 * at least one status-showing socket is registered, and dispatch() picks its targets under the
 * lock but sends after releasing it.
 */
#include "realtime/socket_registry.h"

#include <algorithm>

#include "core/protocol.h"

namespace tolvani {
namespace websocket = boost::beast::websocket;

namespace {

// Closes for a revoked session or a deleted account: reconnecting with the same token cannot work.
constexpr auto kClosedByServer = static_cast<websocket::close_code>(CloseCode::kSignedOut);

}  // namespace

bool SocketRegistry::add(const std::shared_ptr<Socket>& socket) {
    std::lock_guard lock(mutex_);
    UserSockets& user = users_[socket->caller().user_id];
    if (user.sockets.size() >= per_user_) {
        return false;
    }
    user.sockets.push_back(socket);
    // Only the step from 0 to 1 reports the user online; a second such socket just raises the
    // count. Reporting under the lock keeps the online and offline calls in the order of the
    // counts.
    if (socket->shows_status() && ++user.showing_status == 1) {
        presence_.set_online(socket->caller().user_id, true);
    }
    // A socket that arrives after close_all() is registered all the same, then told to close at
    // once.
    if (closed_with_) {
        socket->close(closed_with_->code, closed_with_->reason);
    }
    return true;
}

void SocketRegistry::remove(const std::shared_ptr<Socket>& socket) {
    std::lock_guard lock(mutex_);
    auto entry = users_.find(socket->caller().user_id);
    if (entry == users_.end()) {
        return;
    }
    UserSockets& user = entry->second;
    std::erase(user.sockets, socket);
    if (socket->shows_status() && --user.showing_status == 0) {
        presence_.set_online(socket->caller().user_id, false);
    }
    if (user.sockets.empty()) {
        users_.erase(entry);
    }
}

void SocketRegistry::close_all(websocket::close_code code, const std::string& reason) {
    std::lock_guard lock(mutex_);
    // Set under the same lock as the loop, so a socket being added is either in the map already or
    // meets closed_with_ in add().
    closed_with_ = Closing{code, reason};
    for (const auto& [user_id, user] : users_) {
        for (const std::shared_ptr<Socket>& socket : user.sockets) {
            socket->close(code, reason);
        }
    }
}

void SocketRegistry::abort_all() {
    std::lock_guard lock(mutex_);
    for (const auto& [user_id, user] : users_) {
        for (const std::shared_ptr<Socket>& socket : user.sockets) {
            socket->abort();
        }
    }
}

std::size_t SocketRegistry::size() const {
    std::lock_guard lock(mutex_);
    std::size_t count = 0;
    for (const auto& [user_id, user] : users_) {
        count += user.sockets.size();
    }
    return count;
}

std::vector<std::shared_ptr<Socket>> SocketRegistry::all() const {
    std::lock_guard lock(mutex_);
    std::vector<std::shared_ptr<Socket>> all;
    for (const auto& [user_id, user] : users_) {
        // The copied pointers keep the sockets alive once the lock is released, even if remove()
        // runs meanwhile.
        all.insert(all.end(), user.sockets.begin(), user.sockets.end());
    }
    return all;
}

std::vector<std::shared_ptr<Socket>> SocketRegistry::sockets_of(const BusMessage& message) const {
    std::vector<std::shared_ptr<Socket>> sockets;
    std::lock_guard lock(mutex_);
    if (message.user_ids.empty()) {
        // A session alone names no user: revocations are rare enough to look through all sockets.
        for (const auto& [user_id, user] : users_) {
            for (const std::shared_ptr<Socket>& socket : user.sockets) {
                if (socket->caller().session_id == message.session_id) {
                    sockets.push_back(socket);
                }
            }
        }
        return sockets;
    }
    for (const std::string& user_id : message.user_ids) {
        auto entry = users_.find(user_id);
        if (entry == users_.end()) {
            continue;
        }
        for (const std::shared_ptr<Socket>& socket : entry->second.sockets) {
            // A session_id narrows the match to that session's sockets; without one, every socket
            // of the user is taken.
            if (message.session_id.empty() || socket->caller().session_id == message.session_id) {
                sockets.push_back(socket);
            }
        }
    }
    return sockets;
}

void SocketRegistry::dispatch(const BusMessage& message) {
    std::vector<std::shared_ptr<Socket>> sockets = sockets_of(message);
    if (sockets.empty()) {
        return;
    }
    // A close reason takes precedence: the envelope and the channel are then ignored.
    if (!message.close_reason.empty()) {
        for (const std::shared_ptr<Socket>& socket : sockets) {
            socket->close(kClosedByServer, message.close_reason);
        }
        return;
    }
    // One string is shared by all the targets, so ten sockets cost one copy of the envelope.
    auto text = std::make_shared<const std::string>(message.envelope);
    for (const std::shared_ptr<Socket>& socket : sockets) {
        if (message.channel_id.empty()) {
            socket->send(text);
        } else {
            socket->send_in_channel(message.channel_id, text);
        }
    }
}

}  // namespace tolvani
