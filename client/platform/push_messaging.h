#pragma once

#include <QObject>

// The push plugin's messaging component: permission and the device's token.
class PushMessaging : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;

    virtual void initialize() = 0;
    virtual void request_permission() = 0;
    // The token arrives through token_received, possibly later and more than once.
    virtual void request_token() = 0;

  signals:
    void token_received(const QString& token);
    void error(const QString& message);
};
