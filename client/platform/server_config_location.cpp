#include "platform/server_config_location.h"

#include <QDir>
#include <QStandardPaths>

QString server_config_location(const QString& program_dir) {
    const QString name = "server.cfg";
    // The application's configuration folders, the user's first, then each of $XDG_CONFIG_DIRS.
    const QString installed = QStandardPaths::locate(QStandardPaths::AppConfigLocation, name);
    return installed.isEmpty() ? QDir(program_dir).filePath(name) : installed;
}
