#pragma once

#include <QCoroTask>
#include <QFuture>
#include <QString>
#include <optional>

struct StoredTokens {
    QString token;
    QString refresh_token;
};

// Keeps the session's two tokens in session.cfg (section "session", keys "token" and
// "refresh_token"), each encrypted with a key from the system keychain or, where none runs, from a
// key file that only the owner may read.
class CredentialStore {
  public:
    CredentialStore(QString data_dir, bool allow_keychain);

    // Finishes once the key is known; load and save need it, and find no key before.
    QCoro::Task<> ready() const;

    // None when no session is stored, or the stored one cannot be read.
    std::optional<StoredTokens> load() const;
    bool save(const StoredTokens& tokens) const;
    void remove() const;

    QString session_path() const;

  private:
    static QCoro::Task<> _resolve_key(QString key_path, bool allow_keychain, QPromise<QByteArray> key);
    static QByteArray _file_key(const QString& path);
    static QString _encrypt(const QByteArray& key, const QString& plain);
    static std::optional<QString> _decrypt(const QByteArray& key, const QString& sealed);

    QByteArray _key_now() const;

    QString _data_dir;
    // Empty when no key can be had; then nothing is stored.
    QFuture<QByteArray> _key;
};
