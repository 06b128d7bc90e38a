#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <optional>

// One binary secret in the system keychain (a Secret Service on Linux). Where no keychain runs,
// both operations fail at once.
class KeychainSecret {
  public:
    explicit KeychainSecret(QString name);

    // The stored secret, empty when none is stored; none when the keychain cannot be used.
    QCoro::Task<std::optional<QByteArray>> read() const;
    QCoro::Task<bool> write(QByteArray secret) const;

  private:
    static const QString SERVICE;
    QString _name;
};
