/*
 * Brings the device's push token to the match server for the signed-in user. The token is
 * requested once the core has started and start() was called, in either order: whichever comes
 * second makes the request. The token arrives later through a signal, and the remembered pair of
 * token and user keeps a registered token from being sent again.
 */
#include "services/push.h"

#include <QJsonObject>
#include <QLoggingCategory>

#include "platform/device.h"
#include "platform/push_core.h"
#include "platform/push_messaging.h"
#include "services/backend.h"
#include "services/match_calls.h"

Q_LOGGING_CATEGORY(lcPush, "tolvani.push", QtInfoMsg)

Push::Push(Device& device, Backend& backend, QObject* parent) : QObject(parent), _backend(backend) {
    // Both pointers stay null here and _ready stays false, so start() requests nothing.
    if (!device.push_core() || !device.push_messaging()) {
        return;
    }
    _core = device.push_core();
    _messaging = device.push_messaging();
    // The handlers are connected before _core->start(), so a signal emitted during that call is
    // not missed.
    connect(_core, &PushCore::started, this, &Push::_on_core_initialized);
    connect(_core, &PushCore::error, this,
            [](const QString& message) { qCWarning(lcPush).noquote() << "Firebase: " + message; });
    connect(_messaging, &PushMessaging::token_received, this, &Push::_on_token_received);
    connect(_messaging, &PushMessaging::error, this,
            [](const QString& message) { qCWarning(lcPush).noquote() << "Firebase Messaging: " + message; });
    _core->start();
}

void Push::start() {
    _wanted = true;
    if (_ready) {
        _request_token();
    }
}

// Forgetting the pair makes a later start() register again, even for the same token and user.
void Push::stop() {
    _wanted = false;
    _registered_token.clear();
    _registered_user.clear();
}

QCoro::Task<> Push::register_again() {
    // The token is copied first, because clearing the remembered one is what gets this call past
    // the duplicate check in _on_token_received when the user is the same.
    const QString token = _registered_token;
    _registered_token.clear();
    if (!token.isEmpty()) {
        co_await _on_token_received(token);
    }
}

void Push::_on_core_initialized(bool ok) {
    if (!ok) {
        qCWarning(lcPush) << "Firebase konnte nicht gestartet werden – keine Push-Benachrichtigungen.";
        return;
    }
    _messaging->initialize();
    _ready = true;
    if (_wanted) {
        _request_token();
    }
}

void Push::_request_token() {
    _messaging->request_permission();
    _messaging->request_token();
}

QCoro::Task<> Push::_on_token_received(QString token) {
    // The token comes asynchronously, so stop() or the end of the session may have come before it.
    if (!_wanted || token.isEmpty() || !_backend.session()) {
        co_return;
    }
    if (token == _registered_token && _backend.user_id() == _registered_user) {
        co_return;
    }
    const QJsonObject payload{{MatchCalls::TOKEN, token}};
    const CallResult registered = co_await _backend.call_rpc(MatchCalls::REGISTER_PUSH_TOKEN, payload);
    if (!registered.ok) {
        qCWarning(lcPush).noquote() << "Push-Token konnte nicht angemeldet werden: " + registered.error;
        co_return;
    }
    _registered_token = token;
    _registered_user = _backend.user_id();
}
