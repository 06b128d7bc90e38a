#pragma once

#include <QObject>

// Push-token registration with the match server. The desktop has no push plugin, so push is
// unavailable here and start and stop only change whether registration is wanted.
class Push : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;

    void start() { _wanted = true; }
    void stop() { _wanted = false; }
    bool is_available() const { return false; }
    bool is_wanted() const { return _wanted; }

  private:
    bool _wanted = false;
};
