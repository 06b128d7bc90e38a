#pragma once

#include <QStringList>
#include <QTemporaryDir>
#include <memory>

#include "scenes/app_window.h"
#include "services/services.h"
#include "test_device.h"

class QSocketNotifier;

// One person's whole app in a process of its own, from the start screen on, as the journey test
// drives it: it reads one command a line on standard input and answers each with one line, "ok"
// (and a value) or "fail" with what the screen showed. Every command acts only as a finger or the
// keyboard would, and waits for what it needs with a deadline.
class JourneyPerson : public QObject {
    Q_OBJECT
  public:
    JourneyPerson(const QString& server_cfg, bool dark, QString screenshot_dir);

  private:
    void _read_commands();
    QString _run(const QStringList& command);

    // What the person sees: the top page of the main screen, or the start screen, with any open menu.
    QWidget* _screen() const;
    QStringList _texts() const;
    QString _failure(const QString& what) const;

    QString _tap(const QString& text);
    QString _tap_in_row(const QString& row_title, int button);
    QString _type(const QString& placeholder, const QString& text);
    QString _key(const QString& name);
    QString _wait(const QString& text, bool shown);
    QString _wait_in_row(const QString& row_title, const QString& text);
    QString _tap_icon(int index);
    QString _wait_avatar(const QString& row_title);
    QString _wait_badge(const QString& tab, const QString& count);
    QString _badge(const QString& tab) const;
    QString _screenshot(const QString& name);
    QString _roll();
    QString _score(bool until_passed);

    TestDevice _device;
    QTemporaryDir _dir;
    std::unique_ptr<Services> _services;
    std::unique_ptr<AppWindow> _window;
    QString _appearance;
    QString _screenshot_dir;
    QSocketNotifier* _input = nullptr;
    QByteArray _pending;
};
