#include "platform/dbus_notifier.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcNotify, "tolvani.notify")

const QString DBusNotifier::SERVICE = QStringLiteral("org.freedesktop.Notifications");
const QString DBusNotifier::PATH = QStringLiteral("/org/freedesktop/Notifications");
const QString DBusNotifier::INTERFACE = QStringLiteral("org.freedesktop.Notifications");

namespace {

const QString APP_NAME = QStringLiteral("Tolvani");
const QString DEFAULT_ACTION = QStringLiteral("default");
// The service's own choice of how long a notification stays.
constexpr int SERVICE_TIMEOUT = -1;

}  // namespace

DBusNotifier::DBusNotifier(QDBusConnection bus, QObject* parent) : Notifier(parent), _bus(std::move(bus)) {
    // Matched by path and interface alone: the service's unique name is not known before it answers.
    _bus.connect({}, PATH, INTERFACE, "ActionInvoked", this, SLOT(_on_action(uint, QString)));
    _bus.connect({}, PATH, INTERFACE, "NotificationClosed", this, SLOT(_on_closed(uint, uint)));
}

// Asynchronous, so that a slow or hanging service never holds up the interface.
void DBusNotifier::show(const QString& key, const QString& title, const QString& body) {
    QDBusMessage call = QDBusMessage::createMethodCall(SERVICE, PATH, INTERFACE, "Notify");
    call << APP_NAME << _ids.value(key, 0) << QString() << title << body
         << QStringList{DEFAULT_ACTION, QStringLiteral("Öffnen")} << QVariantMap() << SERVICE_TIMEOUT;
    auto* watcher = new QDBusPendingCallWatcher(_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, key](QDBusPendingCallWatcher* done) {
        done->deleteLater();
        const QDBusPendingReply<uint> reply = *done;
        if (reply.isError()) {
            qCWarning(lcNotify) << "notification not shown:" << reply.error().message();
            return;
        }
        _ids.insert(key, reply.value());
    });
}

void DBusNotifier::_on_action(uint id, const QString& action) {
    const QString key = _ids.key(id);
    if (action == DEFAULT_ACTION && !key.isEmpty()) {
        emit clicked(key);
    }
}

// A closed notification is not replaced: the next one under its key is a new one.
void DBusNotifier::_on_closed(uint id, uint) {
    _ids.remove(_ids.key(id));
}
