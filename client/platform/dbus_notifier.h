#pragma once

#include <QDBusConnection>
#include <QHash>

#include "platform/notifier.h"

// Notifications through the desktop's notification service on the session bus. A new notification
// under a key replaces the one the service last showed for it; clicking one (its default action)
// reports its key.
class DBusNotifier : public Notifier {
    Q_OBJECT
  public:
    static const QString SERVICE;
    static const QString PATH;
    static const QString INTERFACE;

    explicit DBusNotifier(QDBusConnection bus, QObject* parent = nullptr);

    void show(const QString& key, const QString& title, const QString& body) override;

  private slots:
    void _on_action(uint id, const QString& action);
    void _on_closed(uint id, uint reason);

  private:
    QDBusConnection _bus;
    // The service's id of the notification shown under each key.
    QHash<QString, uint> _ids;
};
