#include "scenes/app_main.h"

#include <QApplication>
#include <QStandardPaths>

#include "platform/desktop_device.h"
#include "platform/server_config_location.h"
#include "scenes/app_window.h"
#include "services/services.h"
#include "ui/app_look.h"

int run_app(int argc, char** argv, const std::function<QWidget*()>& make_first_screen) {
    QApplication app(argc, argv);
    // Every program of the app has the app's name, so that they share its data folder.
    QApplication::setApplicationName("Tolvani");
    DesktopDevice device;
    Services services(device, server_config_location(QApplication::applicationDirPath()),
                      QStandardPaths::writableLocation(QStandardPaths::AppDataLocation), &AppLook::apply);
    AppWindow window;
    window.show_screen(make_first_screen());
    window.show();
    return QApplication::exec();
}
