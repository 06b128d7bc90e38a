#include "platform/notifier.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>

#include "platform/dbus_notifier.h"
#include "platform/tray_notifier.h"

std::unique_ptr<Notifier> Notifier::for_desktop() {
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    // A service that the bus starts on demand counts as well as a running one.
    if (bus && (bus->isServiceRegistered(DBusNotifier::SERVICE) ||
                bus->activatableServiceNames().value().contains(DBusNotifier::SERVICE))) {
        return std::make_unique<DBusNotifier>(QDBusConnection::sessionBus());
    }
    return std::make_unique<TrayNotifier>();
}
