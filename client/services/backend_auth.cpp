#include "services/backend.h"
#include "services/match_calls.h"
#include "services/push.h"

QCoro::Task<QString> Backend::_sign_in(QString email, QString password, std::optional<QString> username,
                                       bool create, bool registering) {
    const auto answer = co_await client->authenticate_email(email, password, username, create);
    if (!answer.ok()) {
        co_return _auth_error(*answer.error, registering);
    }
    const std::optional<Session> replaced = _session;
    _session = answer.value;
    co_await _save_session();
    if (replaced) {
        co_await _retire_session(*replaced);
    }
    co_return QString();
}

// A replaced session would stay valid at the server, with the device's push token registered under
// it, after this device has signed out: it ends there, and the registration moves to the new one.
QCoro::Task<> Backend::_retire_session(Session replaced) {
    co_await client->rpc(replaced, MatchCalls::UNREGISTER_PUSH_TOKEN, "{}");
    co_await client->session_logout(replaced);
    if (_push && _session) {
        co_await _push->register_again();
    }
}

QCoro::Task<QString> Backend::login_email(QString email, QString password) {
    co_return co_await _sign_in(email, password, std::nullopt, false, false);
}

QCoro::Task<QString> Backend::register_email(QString email, QString password, QString username) {
    co_return co_await _sign_in(email, password, username, true, true);
}

QCoro::Task<QString> Backend::verify_password(QString password) {
    const QString email = _me ? _me->email : QString();
    const QString error = co_await _sign_in(email, password, std::nullopt, false, false);
    co_return QString(error).replace("E-Mail oder Passwort", "Passwort");
}

QCoro::Task<> Backend::logout() {
    // Signing out at the server closes the connection from there; that close must not reconnect.
    _stop_realtime();
    if (_session) {
        co_await call_rpc(MatchCalls::UNREGISTER_PUSH_TOKEN);
        if (_session) {
            co_await client->session_logout(*_session);
        }
    }
    _forget_local_state();
}

QCoro::Task<CallResult> Backend::delete_account() {
    const CallResult result = co_await call_rpc(MatchCalls::DELETE_ACCOUNT);
    if (result.ok) {
        _forget_local_state();
        _logout_message = ACCOUNT_DELETED;
    }
    co_return result;
}
