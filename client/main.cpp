#include <QApplication>
#include <QDir>
#include <QStandardPaths>

#include "platform/desktop_device.h"
#include "scenes/app_window.h"
#include "scenes/start/start_screen.h"
#include "services/services.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Tolvani");
    DesktopDevice device;
    Services services(device, QDir(QApplication::applicationDirPath()).filePath("server.cfg"),
                      QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    AppWindow window;
    window.show_screen(new StartScreen);
    window.show();
    return QApplication::exec();
}
