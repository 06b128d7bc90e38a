#pragma once

#include <QStringList>
#include <functional>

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
    // Runs the action once, from within the call that logs the first line containing the text, so
    // that the code that logged it has gone no further, e.g. a request is not yet answered.
    void when_logged(const QString& text, std::function<void()> action);

  private:
    static void _collect(QtMsgType type, const QMessageLogContext& context, const QString& message);
    static LogCapture* _active;

    QStringList _lines;
    QString _trigger;
    std::function<void()> _action;
    QtMessageHandler _previous;
};
