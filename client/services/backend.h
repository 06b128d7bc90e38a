#pragma once

#include <QCoroTask>
#include <QFuture>
#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <memory>
#include <optional>

#include "platform/credential_store.h"
#include "platform/game_client.h"
#include "platform/session.h"
#include "services/call_result.h"
#include "services/user_record.h"

class Device;
class Push;

// All access to the backend service and the match server: the session, the signed-in user's
// account, the user cache and remote calls. Lives for the whole run of the app.
class Backend : public QObject {
    Q_OBJECT
  public:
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
    // Never fails: ids the service does not know answer a placeholder "Gelöschtes Konto".
    QCoro::Task<QHash<QString, UserRecord>> get_users(QStringList ids);
    static QString name_of(const UserRecord& user);
    QCoro::Task<CallResult> call_rpc(QString id, QJsonObject payload = {});

  signals:
    // The session was found invalid while the account was loaded; local state is already gone.
    void session_lost();

  private:
    static ServerConfig _read_server_config(const QString& path, bool development);
    static UserRecord _placeholder(const QString& id);

    QCoro::Task<bool> _ensure_session();
    QCoro::Task<> _fetch_users(QStringList ids);
    QCoro::Task<bool> _refresh_session();
    QCoro::Task<bool> _refresh_held_session();
    QCoro::Task<QString> _sign_in(QString email, QString password, std::optional<QString> username,
                                  bool create, bool registering);
    void _invalidate_session();
    void _forget_local_state();
    void _stop_realtime();
    QCoro::Task<> _load_session();
    QCoro::Task<> _save_session();

    CallResult _session_error() const;
    CallResult _error(const ClientError& failure);
    static QString _auth_error(const ClientError& failure, bool registering);
    static bool _is_unreachable(const ClientError& failure);
    static UserRecord _user_dict(const QJsonObject& user);

    std::unique_ptr<GameClient> client;
    CredentialStore _credentials;
    Push* _push = nullptr;
    std::optional<Session> _session;
    std::optional<UserRecord> _me;
    QString _logout_message;
    QHash<QString, UserRecord> _users;
    // Refresh rotation is strict: overlapping session checks share one refresh.
    std::optional<QFuture<bool>> _refresh_in_flight;
    // Whether the app wants the realtime connection; that connection arrives with the main screen's
    // services, and forgetting local state already clears the wish.
    bool _keep_socket = false;
};
