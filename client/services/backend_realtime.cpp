#include <QLoggingCategory>
#include <QPointer>

#include "services/backend.h"

Q_LOGGING_CATEGORY(lcRealtime, "tolvani.realtime", QtInfoMsg)

namespace {

constexpr double FIRST_RECONNECT_DELAY_S = 2.0;
constexpr double LONGEST_RECONNECT_DELAY_S = 30.0;

}  // namespace

QCoro::Task<bool> Backend::connect_socket() {
    _keep_socket = true;
    if (_socket && (_socket->is_connected() || _socket->is_connecting())) {
        co_return _socket->is_connected();
    }
    // A test or benchmark may destroy its Backend while an attempt is still waiting.
    const QPointer<Backend> alive(this);
    const bool checked = co_await _ensure_session();
    if (!alive) {
        co_return false;
    }
    if (!checked) {
        _set_connection_down(true);
        _schedule_reconnect();
        co_return false;
    }
    const std::shared_ptr<RealtimeSocket> connection = _new_socket();
    _socket = connection;
    const auto opened = co_await connection->open(*_session, true);
    if (!alive || _socket != connection) {
        co_return false;  // local state was forgotten, or a newer attempt took over
    }
    if (!opened.ok()) {
        qCWarning(lcRealtime).noquote() << "Socket: " + opened.error->message;
        _socket.reset();
        _set_connection_down(true);
        _schedule_reconnect();
        co_return false;
    }
    _reconnect_delay = FIRST_RECONNECT_DELAY_S;
    _set_connection_down(false);
    emit socket_connected();
    co_return true;
}

std::shared_ptr<RealtimeSocket> Backend::_new_socket() {
    std::shared_ptr<RealtimeSocket> connection = client->create_socket();
    connect(connection.get(), &RealtimeSocket::notification_received, this, &Backend::notification_received);
    connect(connection.get(), &RealtimeSocket::channel_message_received, this,
            &Backend::chat_message_received);
    connect(connection.get(), &RealtimeSocket::closed, this,
            [this, closed = connection.get()] { _on_socket_closed(closed); });
    return connection;
}

void Backend::_on_socket_closed(const RealtimeSocket* closed) {
    if (_socket.get() != closed) {
        return;
    }
    _socket.reset();
    _set_connection_down(true);
    _schedule_reconnect();
}

// Only while the connection is wanted: a closed one after sign-out is no loss.
void Backend::_set_connection_down(bool down) {
    down = down && _keep_socket;
    if (down != _connection_down) {
        _connection_down = down;
        emit connection_changed();
    }
}

bool Backend::shows_online(const UserRecord& user) const {
    return user.online && !_connection_down && user.id != user_id();
}

void Backend::_schedule_reconnect() {
    if (!_keep_socket || _reconnecting.isActive() || !_session) {
        return;
    }
    _reconnecting.start(std::chrono::milliseconds(qRound64(_reconnect_delay * 1000)));
}

// The delay grows only with an attempt: a wait that finds the connection back (after a return to
// the foreground) leaves it at its first value for the next loss.
void Backend::_on_reconnect_wait_over() {
    if (!_keep_socket || _socket) {
        return;
    }
    _reconnect_delay = std::min(_reconnect_delay * 2, LONGEST_RECONNECT_DELAY_S);
    connect_socket();
}

// A running reconnection wait goes on; when it ends it finds the connection, or tries again.
void Backend::_on_foreground() {
    if (!_keep_socket || (_socket && _socket->is_connected())) {
        return;
    }
    _reconnect_delay = FIRST_RECONNECT_DELAY_S;
    connect_socket();
}
