/*
 * Reads and writes one named secret by wrapping a QtKeychain job in a coroutine.
 */
#include "platform/keychain_secret.h"

#include <qt6keychain/keychain.h>

#include <QCoroSignal>

const QString KeychainSecret::SERVICE = QStringLiteral("Tolvani");

KeychainSecret::KeychainSecret(QString name) : _name(std::move(name)) {}

QCoro::Task<std::optional<QByteArray>> KeychainSecret::read() const {
    QKeychain::ReadPasswordJob job(SERVICE);
    // The job lives in the coroutine's frame; deleting itself would free memory it does not own.
    job.setAutoDelete(false);
    job.setKey(_name);
    // Set up before start(), so that a job finishing early is not missed.
    auto finished = qCoro(&job, &QKeychain::Job::finished);
    job.start();
    co_await std::move(finished);
    switch (job.error()) {
        case QKeychain::NoError:
            co_return job.binaryData();
        // An empty result means the keychain works but holds nothing yet, unlike the failure
        // below.
        case QKeychain::EntryNotFound:
            co_return QByteArray();
        default:
            co_return std::nullopt;
    }
}

QCoro::Task<bool> KeychainSecret::write(QByteArray secret) const {
    QKeychain::WritePasswordJob job(SERVICE);
    job.setAutoDelete(false);
    job.setKey(_name);
    job.setBinaryData(secret);
    auto finished = qCoro(&job, &QKeychain::Job::finished);
    job.start();
    co_await std::move(finished);
    co_return job.error() == QKeychain::NoError;
}
