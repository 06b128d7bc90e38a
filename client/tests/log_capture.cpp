#include "log_capture.h"

#include <QLoggingCategory>

LogCapture* LogCapture::_active = nullptr;

LogCapture::LogCapture() {
    QLoggingCategory::setFilterRules("*.debug=true");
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

void LogCapture::_collect(QtMsgType, const QMessageLogContext& context, const QString& message) {
    _active->_lines.append(QString(context.category) + ": " + message);
}
