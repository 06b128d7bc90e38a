#pragma once

#include <QCoroTask>
#include <QFuture>
#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QTimer>
#include <memory>
#include <optional>

#include "platform/credential_store.h"
#include "platform/game_client.h"
#include "platform/realtime_socket.h"
#include "platform/session.h"
#include "services/call_result.h"
#include "services/user_record.h"

class Device;
class Push;

// All access to the backend service and the match server: the session, the signed-in user's
// account, the user cache, remote calls, the realtime connection with chat, friends and
// leaderboards. Lives for the whole run of the app.
class Backend : public QObject {
    Q_OBJECT
  public:
    // Friendship states, as the backend service numbers them.
    static constexpr int FRIEND_MUTUAL = 0;
    static constexpr int FRIEND_INVITE_SENT = 1;
    static constexpr int FRIEND_INVITE_RECEIVED = 2;
    static constexpr int FRIEND_BLOCKED = 3;

    // In-app notification codes: below 0 from the backend service, above from the match server.
    static constexpr int NOTIFY_CHAT_REQUEST = -1;
    static constexpr int NOTIFY_FRIEND_REQUEST = -2;
    static constexpr int NOTIFY_FRIEND_ACCEPTED = -3;
    static constexpr int NOTIFY_INVITE = 1;
    static constexpr int NOTIFY_YOUR_TURN = 2;
    static constexpr int NOTIFY_GAME_OVER = 3;
    static constexpr int NOTIFY_CHAT_MESSAGE = 4;
    static constexpr int NOTIFY_TURN_REMINDER = 5;

    static const QString UNREACHABLE;
    static const QString NOT_SIGNED_IN;
    static const QString SESSION_EXPIRED;
    static const QString ACCOUNT_DELETED;
    static const QString USERNAME_TAKEN;
    static const QString DELETED_ACCOUNT_NAME;

    Backend(Device& device, const QString& server_cfg_path, const QString& data_dir,
            QObject* parent = nullptr);
    ~Backend() override;

    // Push is created after Backend, since it calls Backend; forgetting local state stops it.
    void set_push(Push* push) { _push = push; }

    const std::optional<Session>& session() const { return _session; }
    const std::optional<UserRecord>& me() const { return _me; }
    QString user_id() const { return _session ? _session->user_id : QString(); }
    // Why the user was signed out, shown once by the start screen.
    const QString& logout_message() const { return _logout_message; }
    void clear_logout_message() { _logout_message.clear(); }

    QCoro::Task<bool> restore_session();
    // The sign-in operations answer empty text on success, else the error text.
    QCoro::Task<QString> login_email(QString email, QString password);
    QCoro::Task<QString> register_email(QString email, QString password, QString username);
    QCoro::Task<QString> verify_password(QString password);
    QCoro::Task<> logout();
    QCoro::Task<CallResult> delete_account();
    QCoro::Task<CallResult> load_account();
    // A field left as none stays unchanged; an empty avatar text removes the avatar.
    QCoro::Task<CallResult> update_account(std::optional<QString> username = std::nullopt,
                                           std::optional<QString> display_name = std::nullopt,
                                           std::optional<QString> avatar_url = std::nullopt);
    // Never fails: ids the service does not know answer a placeholder "Gelöschtes Konto", and so do
    // ids whose lookup failed, which stay unknown.
    QCoro::Task<QHash<QString, UserRecord>> get_users(QStringList ids);
    // Whether the user's record, or the service's word that the account is gone, is cached.
    bool knows_user(const QString& id) const { return _users.contains(id); }
    // A match cancelled because a player deleted the account names that player: from then on the
    // player shows as the placeholder, since nothing renews the cached record of someone who is no
    // longer anybody's friend. True when a cached name changed.
    bool forget_deleted_player(const QJsonObject& match);
    static QString name_of(const UserRecord& user);
    QCoro::Task<CallResult> call_rpc(QString id, QJsonObject payload = {});

    // The realtime connection. connect_socket asks for it to be kept up from now on, and gives
    // whether it is up; one still being set up gives false at once.
    const std::shared_ptr<RealtimeSocket>& socket() const { return _socket; }
    QCoro::Task<bool> connect_socket();
    // The wait before the next reconnection: tests read its delay here and may end it early.
    QTimer& reconnect_timer() { return _reconnecting; }
    double reconnect_delay() const { return _reconnect_delay; }
    // The kept connection was lost, or could not be made, and is not back yet. Presence is unknown
    // meanwhile.
    bool connection_down() const { return _connection_down; }
    // Whether the user's online dot shows: never for the signed-in user, nor while nobody can know.
    bool shows_online(const UserRecord& user) const;

    // Direct chats over the realtime connection; the history comes over HTTP.
    QCoro::Task<CallResult> join_direct_chat(QString user_id);
    void leave_chat(const QString& channel_id);
    QCoro::Task<CallResult> list_chat_messages(QString channel_id, int limit = 50);
    QCoro::Task<CallResult> send_chat_message(QString channel_id, QString text);
    static ChatMessage message_dict(const ChannelMessage& message);
    // Seconds since 1970 of an ISO 8601 UTC time ("2024-05-01T12:00:00.5Z"); 0 for empty or
    // unreadable text.
    static qint64 parse_iso_time(const QString& text);

    // Friends, every state, sorted by name; each listed user renews the user cache.
    QCoro::Task<CallResult> list_friends();
    QCoro::Task<CallResult> add_friend_by_username(QString username);
    QCoro::Task<CallResult> add_friend_by_id(QString user_id);
    QCoro::Task<CallResult> remove_friend(QString user_id);
    // The best records of a board and the signed-in user's own one as mine.
    QCoro::Task<CallResult> get_leaderboard(QString leaderboard_id, int limit = 10);

  signals:
    // The session was found invalid while the account was loaded; local state is already gone.
    void session_lost();
    void notification_received(const ServerNotification& notification);
    // Every message of a joined channel, the user's own ones included.
    void chat_message_received(const ChannelMessage& message);
    // Every match record a remote call answered, before the caller gets it: widgets beside a match
    // page keep up with it without loads of their own.
    void match_answered(const QJsonObject& match);
    // After every successful connection, the first and each later one.
    void socket_connected();
    // connection_down changed.
    void connection_changed();

  private:
    static ServerConfig _read_server_config(const QString& path, bool development);
    static UserRecord _placeholder(const QString& id);

    QCoro::Task<bool> _ensure_session();
    QCoro::Task<> _fetch_users(QStringList ids);
    QCoro::Task<bool> _refresh_session();
    QCoro::Task<bool> _refresh_held_session();
    QCoro::Task<QString> _sign_in(QString email, QString password, std::optional<QString> username,
                                  bool create, bool registering);
    QCoro::Task<> _retire_session(Session replaced);
    void _invalidate_session();
    void _forget_local_state();
    void _stop_realtime();
    std::shared_ptr<RealtimeSocket> _new_socket();
    void _on_socket_closed(const RealtimeSocket* closed);
    void _schedule_reconnect();
    void _set_connection_down(bool down);
    void _on_reconnect_wait_over();
    void _on_foreground();
    static QString _normalized_username(const QString& typed);
    QCoro::Task<> _load_session();
    QCoro::Task<> _save_session();

    CallResult _session_error() const;
    CallResult _error(const ClientError& failure);
    static QString _auth_error(const ClientError& failure, bool registering);
    static bool _is_unreachable(const ClientError& failure);
    static UserRecord _user_dict(const QJsonObject& user);
    static LeaderboardRecord _record_dict(const QJsonObject& record);

    std::unique_ptr<GameClient> client;
    CredentialStore _credentials;
    Push* _push = nullptr;
    std::optional<Session> _session;
    std::optional<UserRecord> _me;
    QString _logout_message;
    QHash<QString, UserRecord> _users;
    // Refresh rotation is strict: overlapping session checks share one refresh.
    std::optional<QFuture<bool>> _refresh_in_flight;
    // The current realtime connection; an attempt whose connection was replaced meanwhile is dropped.
    std::shared_ptr<RealtimeSocket> _socket;
    // The app wants the connection; cleared when local state is forgotten, so that no close reconnects.
    bool _keep_socket = false;
    bool _connection_down = false;
    double _reconnect_delay = 2.0;  // seconds
    // Runs while a reconnection wait is running; only one runs at a time.
    QTimer _reconnecting;
};
