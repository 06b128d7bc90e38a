#pragma once

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QObject>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QUrlQuery>
#include <memory>
#include <optional>
#include <variant>

#include "platform/session.h"

// Where the backend service is and which server key the app presents to it.
struct ServerConfig {
    QString key;
    QString host;
    int port = 0;
    QString scheme;
    // Trusted beside the system's certificate authorities, never instead of them (a test authority).
    QList<QSslCertificate> extra_ca_certificates;

    bool uses_tls() const { return scheme == "https"; }
    // What https and wss connections verify the server against. Making it loads the TLS library,
    // which a plain http server never needs.
    QSslConfiguration tls_configuration() const;
};

// A failed call: a gRPC status code and the service's message; code NO_ANSWER when none came, UNKNOWN
// when the answer was not in the protocol's form (a proxy's error page, for one).
struct ClientError {
    static constexpr int NO_ANSWER = -1;
    static constexpr int UNKNOWN = 2;
    static constexpr int INVALID_ARGUMENT = 3;
    static constexpr int NOT_FOUND = 5;
    static constexpr int ALREADY_EXISTS = 6;
    static constexpr int INTERNAL = 13;
    static constexpr int UNAVAILABLE = 14;
    static constexpr int UNAUTHENTICATED = 16;
    int code = NO_ANSWER;
    QString message;
};

template <typename T = std::monostate>
struct ClientResult {
    std::optional<ClientError> error;
    T value{};

    bool ok() const { return !error; }
};

class RealtimeSocket;

struct Account {
    QJsonObject user;
    QString email;
};

// The client side of the wire protocol: one method per endpoint, no state besides the connection
// pool. Every call fails as a value, never by exception.
class GameClient : public QObject {
    Q_OBJECT
  public:
    static constexpr int REQUEST_TIMEOUT_MS = 10000;

    explicit GameClient(ServerConfig config, QObject* parent = nullptr);

    QCoro::Task<ClientResult<Session>> authenticate_email(QString email, QString password,
                                                          std::optional<QString> username, bool create);
    QCoro::Task<ClientResult<Session>> session_refresh(Session session);
    QCoro::Task<ClientResult<>> session_logout(Session session);
    QCoro::Task<ClientResult<Account>> get_account(Session session);
    QCoro::Task<ClientResult<>> update_account(Session session, std::optional<QString> username,
                                               std::optional<QString> display_name,
                                               std::optional<QString> avatar_url);
    QCoro::Task<ClientResult<QJsonArray>> get_users(Session session, QStringList ids);
    // The answer payload text of a remote call of the match server.
    QCoro::Task<ClientResult<QString>> rpc(Session session, QString id, QString payload);

    // Entries {"user": User, "state": number}, at most 1000.
    QCoro::Task<ClientResult<QJsonArray>> list_friends(Session session);
    // Sends a request to each user, or accepts the request they sent.
    QCoro::Task<ClientResult<>> add_friends(Session session, QStringList ids, QStringList usernames);
    // Ends friendships, declines received requests, withdraws sent ones.
    QCoro::Task<ClientResult<>> delete_friends(Session session, QStringList ids);
    // {"records": [...], "owner_records": [...]}, each record {"owner_id", "score", "rank"}.
    QCoro::Task<ClientResult<QJsonObject>> list_leaderboard_records(Session session, QString board_id,
                                                                    QStringList owner_ids, int limit);
    // Newest first.
    QCoro::Task<ClientResult<QJsonArray>> list_channel_messages(Session session, QString channel_id,
                                                                int limit);

    // A realtime connection, not yet open. Deleted at the end of the frame once the last holder lets
    // go, so that it may be dropped from inside its own signals.
    std::shared_ptr<RealtimeSocket> create_socket() const;

  private:
    struct Request {
        QByteArray verb;
        QString path;
        QUrlQuery query;
        std::optional<QJsonObject> body;
        QByteArray authorization;
    };

    QByteArray _server_key_header() const;
    static QByteArray _bearer(const Session& session);
    QCoro::Task<ClientResult<QJsonObject>> _send(Request request);
    QCoro::Task<ClientResult<Session>> _session_from(Request request);

    ServerConfig _config;
    std::optional<QSslConfiguration> _tls;  // only for https
    QNetworkAccessManager _network;
};
