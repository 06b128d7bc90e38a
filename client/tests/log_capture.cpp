/*
 * Routes Qt's log messages into a list by installing a process-wide message handler for the
 * object's lifetime. The handler is a plain function, so it finds the capturing object through a
 * static pointer.
 */
#include "log_capture.h"

#include <QLoggingCategory>

LogCapture* LogCapture::_active = nullptr;

LogCapture::LogCapture() {
    QLoggingCategory::setFilterRules("*.debug=true");
    // Set before the handler is installed, because _collect uses the pointer unchecked.
    _active = this;
    _previous = qInstallMessageHandler(_collect);
}

LogCapture::~LogCapture() {
    qInstallMessageHandler(_previous);
    _active = nullptr;
    QLoggingCategory::setFilterRules({});
}

int LogCapture::count(const QString& text) const {
    return int(std::count_if(_lines.begin(), _lines.end(),
                             [&](const QString& line) { return line.contains(text); }));
}

void LogCapture::when_logged(const QString& text, std::function<void()> action) {
    _trigger = text;
    _action = std::move(action);
}

void LogCapture::_collect(QtMsgType, const QMessageLogContext& context, const QString& message) {
    // Stored before the trigger is tested, so the action already finds this line in count() and
    // text().
    _active->_lines.append(QString(context.category) + ": " + message);
    if (_active->_action && message.contains(_active->_trigger)) {
        // Taken first: the action may log too.
        const std::function<void()> action = std::exchange(_active->_action, nullptr);
        action();
    }
}
