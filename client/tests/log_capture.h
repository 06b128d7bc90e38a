#pragma once

#include <QStringList>

// Collects every log line, debug included, while it lives.
class LogCapture {
  public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    QString text() const { return _lines.join('\n'); }
    // How many lines contain the text, e.g. the requests to one endpoint.
    int count(const QString& text) const;

  private:
    static void _collect(QtMsgType type, const QMessageLogContext& context, const QString& message);
    static LogCapture* _active;

    QStringList _lines;
    QtMessageHandler _previous;
};
