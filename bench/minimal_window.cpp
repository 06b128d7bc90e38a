// The yardstick: a Qt Widgets program that shows one window.
#include <QApplication>
#include <QWidget>

#include "probe.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    const Probe probe(
        [](QObject* object) { return object->isWidgetType() && static_cast<QWidget*>(object)->isWindow(); },
        "shown");
    window.resize(720, 800);
    window.show();
    return QApplication::exec();
}
