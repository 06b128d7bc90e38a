/*
 * Shows a notification as a tray icon's message and reports a click on it with the key given last.
 */
#include "platform/tray_notifier.h"

#include <QApplication>
#include <QSystemTrayIcon>

TrayNotifier::TrayNotifier(QObject* parent) : Notifier(parent) {
    _icon = new QSystemTrayIcon(QApplication::windowIcon(), this);
    connect(_icon, &QSystemTrayIcon::messageClicked, this, [this] {
        _icon->hide();
        emit clicked(_shown_key);
    });
}

void TrayNotifier::show(const QString& key, const QString& title, const QString& body) {
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        return;
    }
    // Kept for the click, whose signal carries no key.
    _shown_key = key;
    _icon->show();
    _icon->showMessage(title, body);
}
