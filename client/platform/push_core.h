#pragma once

#include <QObject>

// The push plugin's core component, which must have started before messaging works.
class PushCore : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;

    virtual void start() = 0;

  signals:
    void started(bool ok);
    void error(const QString& message);
};
