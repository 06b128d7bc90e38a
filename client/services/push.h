#pragma once

#include <QCoroTask>
#include <QObject>

class Backend;
class Device;
class PushCore;
class PushMessaging;

// Registers the device's push token with the match server for the signed-in user. Without the
// device's push plugin (the desktop) push is unavailable, and start and stop only change whether
// registration is wanted.
class Push : public QObject {
    Q_OBJECT
  public:
    Push(Device& device, Backend& backend, QObject* parent = nullptr);

    void start();
    // Tells the server nothing: signing out drops the server's registration.
    void stop();
    // After the session was replaced: registers the token again, under the new session.
    QCoro::Task<> register_again();
    bool is_available() const { return _messaging != nullptr; }
    bool is_wanted() const { return _wanted; }

  private:
    void _on_core_initialized(bool ok);
    void _request_token();
    QCoro::Task<> _on_token_received(QString token);

    Backend& _backend;
    PushCore* _core = nullptr;
    PushMessaging* _messaging = nullptr;
    bool _ready = false;
    bool _wanted = false;
    QString _registered_token;
    QString _registered_user;
};
