/*
 * Turns service failures into the German texts shown to the user, and the service's user JSON into
 * records. _error serves calls made while signed in and gives up a rejected session; _auth_error
 * serves sign-in attempts, where the same code means refused credentials and the held session is
 * left alone. Both test for an unreachable service first, so an outage costs nobody the session.
 */
#include <QJsonObject>

#include "services/backend.h"

const QString Backend::UNREACHABLE =
    QStringLiteral("Der Server ist gerade nicht erreichbar. Bitte prüfe deine Internetverbindung.");
const QString Backend::NOT_SIGNED_IN = QStringLiteral("Du bist nicht mehr angemeldet.");
const QString Backend::SESSION_EXPIRED =
    QStringLiteral("Deine Anmeldung ist abgelaufen. Bitte melde dich neu an.");
const QString Backend::ACCOUNT_DELETED = QStringLiteral("Dein Konto wurde gelöscht.");
const QString Backend::USERNAME_TAKEN = QStringLiteral("Dieser Nutzername ist schon vergeben.");
const QString Backend::DELETED_ACCOUNT_NAME = QStringLiteral("Gelöschtes Konto");

// No usable answer, or a failing service: a proxy's error page while the server restarts counts the
// same as no answer at all.
bool Backend::_is_unreachable(const ClientError& failure) {
    switch (failure.code) {
        case ClientError::NO_ANSWER:
        case ClientError::UNKNOWN:
        case ClientError::INTERNAL:
        case ClientError::UNAVAILABLE:
            return true;
        default:
            return false;
    }
}

CallResult Backend::_session_error() const {
    // A session still held means its refresh found the service unreachable.
    return CallResult::failure(_session ? UNREACHABLE : NOT_SIGNED_IN);
}

CallResult Backend::_error(const ClientError& failure) {
    if (_is_unreachable(failure)) {
        return CallResult::failure(UNREACHABLE);
    }
    // Several calls may be rejected at once; after the first has cleared the session, the others
    // only pass on their message.
    if (failure.code == ClientError::UNAUTHENTICATED && _session) {
        _invalidate_session();
    }
    return CallResult::failure(failure.message);
}

QString Backend::_auth_error(const ClientError& failure, bool registering) {
    if (_is_unreachable(failure)) {
        return UNREACHABLE;
    }
    // This must come before the next test, which would otherwise call the password wrong for an
    // address that is already taken.
    if (failure.code == ClientError::UNAUTHENTICATED && registering) {
        return QStringLiteral("Diese E-Mail-Adresse ist bereits registriert. Melde dich stattdessen an.");
    }
    // verify_password replaces the words "E-Mail oder Passwort" in this text, so the two must
    // change together.
    if (failure.code == ClientError::NOT_FOUND || failure.code == ClientError::UNAUTHENTICATED) {
        return QStringLiteral("E-Mail oder Passwort falsch.");
    }
    if (failure.code == ClientError::ALREADY_EXISTS) {
        return USERNAME_TAKEN;
    }
    return failure.message;
}

UserRecord Backend::_user_dict(const QJsonObject& user) {
    // Missing fields become empty text or false. The email is left out here; load_account adds it.
    return UserRecord{
        .id = user.value("id").toString(),
        .username = user.value("username").toString(),
        .display_name = user.value("display_name").toString(),
        .avatar_url = user.value("avatar_url").toString(),
        .online = user.value("online").toBool(),
    };
}
