#pragma once

#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

// The desktop's notification service as far as the app uses it, registered on the session bus
// through a connection of its own. It records every notification and lets a test click one.
class NotificationStandIn : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
  public:
    struct Shown {
        uint id = 0;
        uint replaces_id = 0;
        QString title;
        QString body;
    };

    NotificationStandIn();
    // Whether the service name and object could be registered.
    bool registered() const { return _registered; }

    QList<Shown> shown;

    // As the desktop reports a click on the notification's body.
    void click(uint id);

  public slots:
    uint Notify(const QString& app_name, uint replaces_id, const QString& app_icon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int timeout);
    QStringList GetCapabilities() const { return {"actions", "body"}; }
    void CloseNotification(uint) {}

  signals:
    void ActionInvoked(uint id, const QString& action_key);
    void NotificationClosed(uint id, uint reason);

  private:
    QDBusConnection _bus;
    bool _registered = false;
    uint _next_id = 1;
};
