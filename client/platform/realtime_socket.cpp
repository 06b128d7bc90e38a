/*
 * Runs the realtime connection: it matches answers to requests over one WebSocket and passes on
 * what the server sends unasked. A request gets an id from _envelope, and _request parks a promise
 * under it in _pending and waits. The promise is fulfilled by whichever comes first: the server's
 * result or error, the timeout, a disconnect or the destructor. open() must have succeeded before
 * requests can be answered; until then they fail at once.
 */
#include "platform/realtime_socket.h"

#include <QCoroFuture>
#include <QCoroWebSocket>
#include <QJsonDocument>
#include <QTimer>

namespace {

// Used both for opening the connection and for each request's answer.
constexpr std::chrono::milliseconds TIMEOUT{GameClient::REQUEST_TIMEOUT_MS};

ClientError no_answer(const QString& why) {
    return ClientError{ClientError::NO_ANSWER, why};
}

}  // namespace

// Missing or non-string fields become empty strings, so a malformed message still yields an
// object.
ChannelMessage ChannelMessage::from_json(const QJsonObject& message) {
    return ChannelMessage{
        .message_id = message.value("message_id").toString(),
        .channel_id = message.value("channel_id").toString(),
        .sender_id = message.value("sender_id").toString(),
        .content = message.value("content").toString(),
        .create_time = message.value("create_time").toString(),
    };
}

RealtimeSocket::RealtimeSocket(ServerConfig config, QObject* parent)
    : QObject(parent), _config(std::move(config)) {
    if (_config.uses_tls()) {
        _socket.setSslConfiguration(_config.tls_configuration());
    }
    connect(&_socket, &QWebSocket::textMessageReceived, this, &RealtimeSocket::_on_text);
    connect(&_socket, &QWebSocket::disconnected, this, &RealtimeSocket::_on_disconnected);
}

RealtimeSocket::~RealtimeSocket() {
    // The socket's own destruction must not call back into this half-destroyed object.
    _socket.disconnect(this);
    // Fulfils the waiting requests, so their coroutines resume with an error instead of waiting on
    // a promise that is gone.
    _fail_pending("connection dropped");
}

QUrl RealtimeSocket::_url(bool show_status) const {
    QUrl url;
    // The WebSocket scheme follows the HTTP one, so TLS is used here exactly when uses_tls()
    // holds.
    url.setScheme(_config.scheme == "https" ? "wss" : "ws");
    url.setHost(_config.host);
    url.setPort(_config.port);
    url.setPath("/v1/socket");
    if (show_status) {
        url.setQuery("status=true");
    }
    return url;
}

QCoro::Task<ClientResult<>> RealtimeSocket::open(Session session, bool show_status) {
    QNetworkRequest request(_url(show_status));
    request.setRawHeader("Authorization", "Bearer " + session.token.toUtf8());
    const bool opened = co_await qCoro(_socket).open(request, TIMEOUT);
    if (!opened) {
        // Read before abort(), so that the reason of the failed attempt is the one reported.
        const QString message = _socket.errorString();
        _socket.abort();
        co_return ClientResult<>{.error = no_answer(message)};
    }
    // The resumption is queued: a server that refuses the token completes the upgrade and closes at
    // once, and that close may have come (and gone unreported) before this point.
    if (!is_connected()) {
        co_return ClientResult<>{.error = _closed_error()};
    }
    // Set only here, so a failed attempt is reported by the result of open() alone and never by
    // closed() as well.
    _was_open = true;
    co_return ClientResult<>{};
}

// The server's close code is 4000 plus the status code of the refusal.
ClientError RealtimeSocket::_closed_error() const {
    constexpr int SERVER_CLOSE_BASE = 4000;
    const int code = _socket.closeCode();
    // Accepts 4001 to 4099: 4016 gives 16, UNAUTHENTICATED. An ordinary close such as 1000, or
    // 4000 itself, counts as no answer.
    if (code > SERVER_CLOSE_BASE && code < SERVER_CLOSE_BASE + 100) {
        return ClientError{code - SERVER_CLOSE_BASE, _socket.closeReason()};
    }
    return no_answer("connection closed");
}

bool RealtimeSocket::is_connected() const {
    return _socket.state() == QAbstractSocket::ConnectedState;
}

// Covers the name lookup and the connecting phase; false both once connected and while closing.
bool RealtimeSocket::is_connecting() const {
    return _socket.state() == QAbstractSocket::HostLookupState ||
           _socket.state() == QAbstractSocket::ConnectingState;
}

// Starts the closing handshake; the clean-up follows in _on_disconnected, when the socket reports
// the end.
void RealtimeSocket::close() {
    _socket.close();
}

QCoro::Task<ClientResult<QString>> RealtimeSocket::join_chat(QString target_user_id, bool persistent,
                                                             bool hidden) {
    QJsonObject fields{{"target_user_id", target_user_id},
                       {"kind", "direct"},
                       {"persistent", persistent},
                       {"hidden", hidden}};
    const QJsonObject envelope = _envelope("join_chat", fields);
    const Answer answer = co_await _request(envelope);
    // The channel id is needed for leave_chat and write_chat; it is empty when the join failed.
    co_return ClientResult<QString>{.error = answer.error,
                                    .value = answer.value.value("channel_id").toString()};
}

void RealtimeSocket::leave_chat(const QString& channel_id) {
    // Nothing waits for this one: its id is not entered in _pending, so an answer or error from
    // the server is dropped.
    _send(_envelope("leave_chat", {{"channel_id", channel_id}}));
}

QCoro::Task<ClientResult<>> RealtimeSocket::write_chat(QString channel_id, QJsonObject content) {
    // The content is itself serialised to text and travels as a string inside the envelope,
    // matching the string that ChannelMessage holds.
    const QString text = QString::fromUtf8(QJsonDocument(content).toJson(QJsonDocument::Compact));
    QJsonObject fields{{"channel_id", channel_id}, {"content", text}};
    const QJsonObject envelope = _envelope("write_chat", fields);
    const Answer answer = co_await _request(envelope);
    co_return ClientResult<>{.error = answer.error};
}

QJsonObject RealtimeSocket::_envelope(const QString& type, QJsonObject fields) {
    fields.insert("type", type);
    // Each envelope takes a fresh number, so a late answer to an old request cannot be taken for
    // that of a new one.
    fields.insert("request_id", QString::number(++_last_request_id));
    return fields;
}

// Touches nothing of this object after the wait: it may be gone by the time the answer is read.
QCoro::Task<RealtimeSocket::Answer> RealtimeSocket::_request(QJsonObject envelope) {
    // Sending while unconnected would get no reply, so this fails now rather than after the full
    // timeout.
    if (!is_connected()) {
        co_return Answer{.error = no_answer("not connected")};
    }
    const QString request_id = envelope.value("request_id").toString();
    QPromise<Answer> promise;
    promise.start();
    // Taken before the promise moves into the map; the coroutine keeps the future, which outlives
    // this object.
    QFuture<Answer> answered = promise.future();
    // Registered before sending, so the answer finds its entry however soon it comes.
    _pending.emplace(request_id, std::move(promise));
    // With this object as context the timer dies with it. After an answer it still fires, but
    // finds no entry and does nothing.
    QTimer::singleShot(TIMEOUT, this,
                       [this, request_id] { _answer(request_id, {.error = no_answer("timed out")}); });
    _send(envelope);
    co_return co_await answered;
}

void RealtimeSocket::_send(const QJsonObject& envelope) {
    _socket.sendTextMessage(QString::fromUtf8(QJsonDocument(envelope).toJson(QJsonDocument::Compact)));
}

void RealtimeSocket::_on_text(const QString& text) {
    // Text that is not a JSON object gives an empty envelope, whose empty type matches no branch,
    // so it is ignored, as are unknown types.
    const QJsonObject envelope = QJsonDocument::fromJson(text.toUtf8()).object();
    const QString type = envelope.value("type").toString();
    const QString request_id = envelope.value("request_id").toString();
    if (type == "notification") {
        const QJsonObject notification = envelope.value("notification").toObject();
        emit notification_received({.code = notification.value("code").toInt(),
                                    .content = notification.value("content").toString(),
                                    .sender_id = notification.value("sender_id").toString()});
    } else if (type == "chat_message") {
        emit channel_message_received(ChannelMessage::from_json(envelope.value("message").toObject()));
    } else if (type == "result") {
        // The whole envelope becomes the value, so callers read fields such as channel_id from its
        // top level.
        _answer(request_id, {.value = envelope});
    } else if (type == "error") {
        const ClientError error{envelope.value("code").toInt(), envelope.value("message").toString()};
        _answer(request_id, {.error = error});
    }
}

void RealtimeSocket::_on_disconnected() {
    // Waiting requests are failed whether or not opening had completed; closed() is emitted only
    // for a connection that had.
    _fail_pending("connection closed");
    if (_was_open) {
        // Reset before the signal, so a receiver sees the state settled and one opened connection
        // reports one closing.
        _was_open = false;
        emit closed();
    }
}

void RealtimeSocket::_answer(const QString& request_id, Answer answer) {
    // Taking the entry out before fulfilling it ensures that a promise gets one result, whether
    // the answer or the timeout comes first.
    auto pending = _pending.extract(request_id);
    if (pending.empty()) {
        return;  // answered already, or timed out
    }
    pending.mapped().addResult(std::move(answer));
    pending.mapped().finish();
}

void RealtimeSocket::_fail_pending(const QString& why) {
    std::map<QString, QPromise<Answer>> pending;
    // Empties the shared map first: requests added in response do not disturb the loop, and a late
    // answer finds nothing to fulfil twice.
    pending.swap(_pending);
    for (auto& [request_id, promise] : pending) {
        promise.addResult(Answer{.error = no_answer(why)});
        promise.finish();
    }
}
