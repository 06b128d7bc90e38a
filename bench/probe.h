#pragma once

#include <QObject>

// Reports on standard output, once, when a widget that passes the test is first painted:
// "<what> <resident memory in KiB>", then quits the program.
class Probe : public QObject {
  public:
    using Test = bool (*)(QObject* object);

    Probe(Test test, QString what);

  protected:
    bool eventFilter(QObject* object, QEvent* event) override;

  private:
    Test _test;
    QString _what;
    bool _reported = false;
};
