// The app's start-up as main() runs it, with the server settings and data folder given on the
// command line: reports when the sign-in form or the main screen is first painted.
#include <QApplication>

#include "platform/desktop_device.h"
#include "probe.h"
#include "scenes/app_window.h"
#include "scenes/main/app_shell.h"
#include "scenes/start/start_screen.h"
#include "services/services.h"
#include "ui/app_look.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 3) {
        qFatal("usage: bench_app_start SERVER_CFG DATA_DIR");
    }
    const Probe form([](QObject* object) { return object->objectName() == "StartForm"; }, "form");
    const Probe main_screen([](QObject* object) { return qobject_cast<AppShell*>(object) != nullptr; },
                            "main");
    DesktopDevice device;
    Services services(device, QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]),
                      &AppLook::apply);
    AppWindow window;
    window.show_screen(new StartScreen);
    window.show();
    return QApplication::exec();
}
