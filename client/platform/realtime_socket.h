#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QPromise>
#include <QWebSocket>
#include <map>

#include "platform/game_client.h"
#include "platform/session.h"

// A chat message as the realtime connection and the history listing deliver it.
struct ChannelMessage {
    QString message_id;
    QString channel_id;
    QString sender_id;
    QString content;      // JSON text; may be empty
    QString create_time;  // ISO 8601 in UTC, e.g. "2024-05-01T12:00:00.123456Z"

    static ChannelMessage from_json(const QJsonObject& message);
};

// An in-app notification as the realtime connection delivers it.
struct ServerNotification {
    int code = 0;
    QString content;    // JSON text; may be empty
    QString sender_id;  // who caused it; empty for the server
};

// One realtime connection to the backend service (GET /v1/socket). Server pushes arrive as signals;
// requests (join, write) are answered by the envelope that quotes their request id.
class RealtimeSocket : public QObject {
    Q_OBJECT
  public:
    explicit RealtimeSocket(ServerConfig config, QObject* parent = nullptr);
    ~RealtimeSocket() override;

    // With show_status the user counts as online while the connection is up.
    QCoro::Task<ClientResult<>> open(Session session, bool show_status);
    bool is_connected() const;
    bool is_connecting() const;
    void close();

    // A direct chat with the other user; gives the channel id.
    QCoro::Task<ClientResult<QString>> join_chat(QString target_user_id, bool persistent, bool hidden);
    // Sent without waiting for the answer.
    void leave_chat(const QString& channel_id);
    QCoro::Task<ClientResult<>> write_chat(QString channel_id, QJsonObject content);

  signals:
    void notification_received(const ServerNotification& notification);
    void channel_message_received(const ChannelMessage& message);
    // Only for a connection that was up; a failed open reports through its result instead.
    void closed();

  private:
    using Answer = ClientResult<QJsonObject>;

    QUrl _url(bool show_status) const;
    QJsonObject _envelope(const QString& type, QJsonObject fields);
    QCoro::Task<Answer> _request(QJsonObject envelope);
    void _send(const QJsonObject& envelope);
    void _on_text(const QString& text);
    void _on_disconnected();
    void _answer(const QString& request_id, Answer answer);
    void _fail_pending(const QString& why);
    ClientError _closed_error() const;

    ServerConfig _config;
    QWebSocket _socket;
    bool _was_open = false;
    int _last_request_id = 0;
    std::map<QString, QPromise<Answer>> _pending;
};
