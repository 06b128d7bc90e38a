#pragma once

#include <QObject>
#include <QString>
#include <memory>

// The desktop's own notifications, outside the app's window. Each notification has a key of the
// app's (a match, a chat): a new one with the same key replaces the one shown, so that nothing
// stacks up.
class Notifier : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;

    // The desktop's notification service where one runs on the session bus, else a tray message.
    static std::unique_ptr<Notifier> for_desktop();

    virtual void show(const QString& key, const QString& title, const QString& body) = 0;

  signals:
    // The user clicked the notification shown under that key.
    void clicked(const QString& key);
};
