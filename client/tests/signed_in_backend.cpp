/*
 * Registers a new account and loads it, blocking until each call has finished, and ends the test
 * program when either fails.
 */
#include "signed_in_backend.h"

#include <QUuid>

#include "server_fixture.h"
#include "test_accounts.h"

SignedInBackend::SignedInBackend(Device& device, const QString& server_cfg, const QString& username)
    : _backend(std::make_unique<Backend>(device, server_cfg, _dir.path())) {
    const QString error =
        QCoro::waitFor(_backend->register_email(unique_email(), test_accounts::PASSWORD, username));
    if (!error.isEmpty() || !QCoro::waitFor(_backend->load_account()).ok) {
        qFatal("could not sign in: %s", qPrintable(error));
    }
}

QString unique_username(const QString& prefix) {
    // The underscore and eight hex digits add nine characters, so a prefix may have at most 11.
    return prefix + "_" + QUuid::createUuid().toString(QUuid::Id128).left(8);
}
