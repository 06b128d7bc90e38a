/*
 * Answers the app's D-Bus notification calls under the service name and path that DBusNotifier
 * uses, keeps them in `shown`, and signals clicks back over the bus.
 */
#include "notification_stand_in.h"

#include "platform/dbus_notifier.h"

NotificationStandIn::NotificationStandIn()
    : _bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, "notification-stand-in")) {
    _registered = _bus.registerService(DBusNotifier::SERVICE) &&
                  _bus.registerObject(DBusNotifier::PATH, this,
                                      QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals);
}

uint NotificationStandIn::Notify(const QString&, uint replaces_id, const QString&, const QString& summary,
                                 const QString& body, const QStringList&, const QVariantMap&, int) {
    // Zero means a new notification: the first gets 1, one replacing 1 keeps 1, the next new one
    // gets 2.
    const uint id = replaces_id != 0 ? replaces_id : _next_id++;
    shown.append({.id = id, .replaces_id = replaces_id, .title = summary, .body = body});
    return id;
}

void NotificationStandIn::click(uint id) {
    emit ActionInvoked(id, "default");
}
