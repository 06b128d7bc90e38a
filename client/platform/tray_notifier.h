#pragma once

#include <QString>

#include "platform/notifier.h"

class QSystemTrayIcon;

// Where no notification service runs: a message of the app's tray icon, shown while the message is.
// The tray shows one message at a time, so a new one always replaces the last.
class TrayNotifier : public Notifier {
    Q_OBJECT
  public:
    explicit TrayNotifier(QObject* parent = nullptr);

    void show(const QString& key, const QString& title, const QString& body) override;

  private:
    QSystemTrayIcon* _icon = nullptr;
    QString _shown_key;
};
