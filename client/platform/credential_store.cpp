#include "platform/credential_store.h"

#include <sodium.h>

#include <QCoroFuture>
#include <QDir>
#include <QFile>
#include <QPromise>
#include <QSettings>

#include "platform/keychain_secret.h"

namespace {

const QString SESSION_FILE = QStringLiteral("session.cfg");
const QString KEY_FILE = QStringLiteral("session.key");
const QString KEYCHAIN_NAME = QStringLiteral("session-key");
const QString TOKEN = QStringLiteral("session/token");
const QString REFRESH_TOKEN = QStringLiteral("session/refresh_token");

QByteArray random_key() {
    QByteArray key(crypto_secretbox_KEYBYTES, Qt::Uninitialized);
    crypto_secretbox_keygen(reinterpret_cast<unsigned char*>(key.data()));
    return key;
}

auto* bytes(QByteArray& array) {
    return reinterpret_cast<unsigned char*>(array.data());
}
auto* bytes(const QByteArray& array) {
    return reinterpret_cast<const unsigned char*>(array.constData());
}

}  // namespace

CredentialStore::CredentialStore(QString data_dir, bool allow_keychain) : _data_dir(std::move(data_dir)) {
    if (sodium_init() < 0) {
        qFatal("libsodium could not be initialised");
    }
    QPromise<QByteArray> key;
    _key = key.future();
    _resolve_key(QDir(_data_dir).filePath(KEY_FILE), allow_keychain, std::move(key));
}

QString CredentialStore::session_path() const {
    return QDir(_data_dir).filePath(SESSION_FILE);
}

// Static, so that a keychain answer arriving after the store is gone touches nothing of it.
QCoro::Task<> CredentialStore::_resolve_key(QString key_path, bool allow_keychain, QPromise<QByteArray> key) {
    key.start();
    QByteArray found;
    if (allow_keychain) {
        const KeychainSecret secret(KEYCHAIN_NAME);
        std::optional<QByteArray> stored = co_await secret.read();
        if (stored && stored->size() == crypto_secretbox_KEYBYTES) {
            found = *stored;
        } else if (stored) {
            const QByteArray fresh = random_key();
            const bool written = co_await secret.write(fresh);
            if (written) {
                found = fresh;
            }
        }
    }
    key.addResult(found.isEmpty() ? _file_key(key_path) : found);
    key.finish();
}

QByteArray CredentialStore::_file_key(const QString& path) {
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray key = file.readAll();
        if (key.size() == crypto_secretbox_KEYBYTES) {
            return key;
        }
        file.close();
        file.remove();
    }
    QDir().mkpath(QFileInfo(path).path());
    const QByteArray key = random_key();
    // Created with owner-only permissions in one step, so the key is never readable by others.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                   QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        file.write(key) != key.size()) {
        return {};
    }
    return key;
}

QString CredentialStore::_encrypt(const QByteArray& key, const QString& plain) {
    const QByteArray message = plain.toUtf8();
    QByteArray sealed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + message.size(),
                      Qt::Uninitialized);
    randombytes_buf(bytes(sealed), crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(bytes(sealed) + crypto_secretbox_NONCEBYTES, bytes(message), message.size(),
                          bytes(sealed), bytes(key));
    return QString::fromLatin1(sealed.toBase64());
}

std::optional<QString> CredentialStore::_decrypt(const QByteArray& key, const QString& sealed_text) {
    const QByteArray sealed = QByteArray::fromBase64(sealed_text.toLatin1());
    const qsizetype overhead = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
    if (sealed.size() < overhead) {
        return std::nullopt;
    }
    QByteArray message(sealed.size() - overhead, Qt::Uninitialized);
    if (crypto_secretbox_open_easy(bytes(message), bytes(sealed) + crypto_secretbox_NONCEBYTES,
                                   sealed.size() - crypto_secretbox_NONCEBYTES, bytes(sealed),
                                   bytes(key)) != 0) {
        return std::nullopt;
    }
    return QString::fromUtf8(message);
}

QCoro::Task<> CredentialStore::ready() const {
    co_await QFuture<QByteArray>(_key);
}

QByteArray CredentialStore::_key_now() const {
    return _key.isFinished() ? _key.result() : QByteArray();
}

std::optional<StoredTokens> CredentialStore::load() const {
    const QByteArray key = _key_now();
    const QSettings file(session_path(), QSettings::IniFormat);
    const QString sealed_token = file.value(TOKEN).toString();
    if (key.isEmpty() || sealed_token.isEmpty()) {
        return std::nullopt;
    }
    const std::optional<QString> token = _decrypt(key, sealed_token);
    if (!token || token->isEmpty()) {
        return std::nullopt;
    }
    const QString sealed_refresh = file.value(REFRESH_TOKEN).toString();
    return StoredTokens{*token, _decrypt(key, sealed_refresh).value_or(QString())};
}

bool CredentialStore::save(const StoredTokens& tokens) const {
    const QByteArray key = _key_now();
    if (key.isEmpty()) {
        return false;
    }
    QSettings file(session_path(), QSettings::IniFormat);
    file.clear();
    file.setValue(TOKEN, _encrypt(key, tokens.token));
    file.setValue(REFRESH_TOKEN, _encrypt(key, tokens.refresh_token));
    file.sync();
    return file.status() == QSettings::NoError;
}

void CredentialStore::remove() const {
    QFile::remove(session_path());
}
