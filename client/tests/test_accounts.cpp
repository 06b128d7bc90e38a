/*
 * Puts sessions on disk for other tests, either real ones from the server or made-up tokens that
 * no server issued. The functions meet only in the data folder they are given: one fills it, and a
 * later Backend or app on the same folder can pick the session up. Network and storage calls are
 * waited for, so the result is ready on return.
 */
#include "test_accounts.h"

#include <QDateTime>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "platform/credential_store.h"
#include "server_fixture.h"
#include "services/backend.h"
#include "test_device.h"

namespace test_accounts {

namespace {

QByteArray base64url(const QJsonObject& object) {
    return QJsonDocument(object)
        .toJson(QJsonDocument::Compact)
        .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

// The lifetime counts from now, so a left_s of -60 gives a token that ran out a minute ago.
QString crafted_token(const QString& type, qint64 left_s) {
    const QJsonObject header{{"alg", "HS256"}, {"typ", "JWT"}};
    const QJsonObject claims{{"sub", "crafted-user"},
                             {"usn", "crafted"},
                             {"typ", type},
                             {"exp", QDateTime::currentSecsSinceEpoch() + left_s}};
    return base64url(header) + "." + base64url(claims) + ".bm90LXNpZ25lZA";
}

}  // namespace

Session register_stored(const QString& server_cfg, const QString& data_dir, const QString& username) {
    TestDevice device;
    Backend backend(device, server_cfg, data_dir);
    const QString error = QCoro::waitFor(backend.register_email(unique_email(), PASSWORD, username));
    if (!error.isEmpty()) {
        qFatal("registration failed: %s", qPrintable(error));
    }
    // Returned by value, since the backend that holds the session ends with this function.
    return *backend.session();
}

void store_crafted(const QString& data_dir, qint64 access_left_s, qint64 refresh_left_s) {
    const CredentialStore store(data_dir, false);
    QCoro::waitFor(store.ready());
    store.save({crafted_token("access", access_left_s), crafted_token("refresh", refresh_left_s)});
}

// QFile::copy never overwrites, so a file already present in the target folder keeps its old
// content.
void copy_data_dir(const QString& from, const QString& to) {
    for (const QString& name : QDir(from).entryList(QDir::Files)) {
        QFile::copy(QDir(from).filePath(name), QDir(to).filePath(name));
    }
}

void revoke_stored(const QString& server_cfg, const QString& data_dir) {
    QTemporaryDir copy;
    copy_data_dir(data_dir, copy.path());
    TestDevice device;
    Backend backend(device, server_cfg, copy.path());
    // The new backend has to load the copied session first, so that logout has one to end.
    QCoro::waitFor(backend.restore_session());
    QCoro::waitFor(backend.logout());
}

}  // namespace test_accounts
