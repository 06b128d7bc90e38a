#pragma once

#include <QTemporaryDir>
#include <memory>

#include "services/backend.h"

class Device;

// A Backend on a data folder of its own, signed in to a new account with the account loaded.
class SignedInBackend {
  public:
    SignedInBackend(Device& device, const QString& server_cfg, const QString& username = {});

    Backend& operator*() { return *_backend; }
    Backend* operator->() { return _backend.get(); }
    QString data_dir() const { return _dir.path(); }

  private:
    QTemporaryDir _dir;
    std::unique_ptr<Backend> _backend;
};

// A username nobody has yet: the prefix and a random suffix, within the 20 characters allowed.
QString unique_username(const QString& prefix);
