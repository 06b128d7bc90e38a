/*
 * Watches the application's events for the first paint of a matching widget, then prints the
 * process's resident memory and quits.
 */
#include "probe.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QRegularExpression>
#include <QTimer>
#include <cstdio>

namespace {

qint64 resident_kib() {
    QFile status("/proc/self/status");
    status.open(QIODevice::ReadOnly);
    const QRegularExpression line(R"(VmRSS:\s+(\d+) kB)");
    return line.match(QString::fromLatin1(status.readAll())).captured(1).toLongLong();
}

}  // namespace

Probe::Probe(Test test, QString what) : _test(test), _what(std::move(what)) {
    // Needs an existing QApplication; a filter on it sees the events of every object in its
    // thread.
    qApp->installEventFilter(this);
}

bool Probe::eventFilter(QObject* object, QEvent* event) {
    if (!_reported && event->type() == QEvent::Paint && _test(object)) {
        // Set before the timer fires, so that another paint in the meantime cannot queue a second
        // report.
        _reported = true;
        // After this paint has finished, so that the frame is complete.
        QTimer::singleShot(0, [this] {
            std::printf("%s %lld\n", qPrintable(_what), resident_kib());
            std::fflush(stdout);
            QApplication::quit();
        });
    }
    // Lets every event go on to its receiver, including the paint being reported.
    return false;
}
