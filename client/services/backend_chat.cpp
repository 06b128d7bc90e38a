#include <QJsonDocument>
#include <QTimeZone>

#include "services/backend.h"

namespace {

const QString CHAT_UNREACHABLE = QStringLiteral("Der Chat ist gerade nicht erreichbar.");
const QString NO_CHAT_CONNECTION = QStringLiteral("Keine Verbindung zum Chat.");

}  // namespace

QCoro::Task<CallResult> Backend::join_direct_chat(QString user_id) {
    const bool connected = co_await connect_socket();
    if (!connected) {
        co_return CallResult::failure(CHAT_UNREACHABLE);
    }
    const std::shared_ptr<RealtimeSocket> connection = _socket;
    const auto joined = co_await connection->join_chat(user_id, true, false);
    if (!joined.ok()) {
        co_return _error(*joined.error);
    }
    CallResult result = CallResult::success();
    result.channel_id = joined.value;
    co_return result;
}

void Backend::leave_chat(const QString& channel_id) {
    if (_socket && _socket->is_connected()) {
        _socket->leave_chat(channel_id);
    }
}

QCoro::Task<CallResult> Backend::list_chat_messages(QString channel_id, int limit) {
    const bool checked = co_await _ensure_session();
    if (!checked) {
        co_return _session_error();
    }
    const auto listed = co_await client->list_channel_messages(*_session, channel_id, limit);
    if (!listed.ok()) {
        co_return _error(*listed.error);
    }
    CallResult result = CallResult::success();
    // The service lists newest first; the chat reads oldest first.
    for (const QJsonValue& message : listed.value) {
        result.messages.prepend(message_dict(ChannelMessage::from_json(message.toObject())));
    }
    co_return result;
}

// Never tries to connect: the chat page shows the failure and the user sends again.
QCoro::Task<CallResult> Backend::send_chat_message(QString channel_id, QString text) {
    if (!_socket || !_socket->is_connected()) {
        co_return CallResult::failure(NO_CHAT_CONNECTION);
    }
    const std::shared_ptr<RealtimeSocket> connection = _socket;
    const QJsonObject content{{"text", text}};
    const auto written = co_await connection->write_chat(channel_id, content);
    if (!written.ok()) {
        co_return _error(*written.error);
    }
    co_return CallResult::success();
}

ChatMessage Backend::message_dict(const ChannelMessage& message) {
    const QJsonDocument content = QJsonDocument::fromJson(message.content.toUtf8());
    return ChatMessage{
        .id = message.message_id,
        .channel_id = message.channel_id,
        .sender_id = message.sender_id,
        .text = content.isObject() ? content.object().value("text").toVariant().toString() : QString(),
        .time = parse_iso_time(message.create_time),
    };
}

qint64 Backend::parse_iso_time(const QString& text) {
    // The fraction of a second and the zone letter go; what is left is read as UTC, never as local
    // time, so that no device time zone (nor its daylight-saving gaps) shifts it.
    QString rest = text.section('.', 0, 0);
    if (rest.endsWith('Z')) {
        rest.chop(1);
    }
    const QDate date = QDate::fromString(rest.section('T', 0, 0), "yyyy-MM-dd");
    const QTime time = QTime::fromString(rest.section('T', 1), "HH:mm:ss");
    if (!date.isValid() || !time.isValid()) {
        return 0;
    }
    return QDateTime(date, time, QTimeZone::utc()).toSecsSinceEpoch();
}
