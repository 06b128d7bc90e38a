/*
 * Turns a pair of JSON Web Tokens into a Session by decoding the middle part of each, and answers
 * questions about expiry against the machine's clock.
 */
#include "platform/session.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// The payload of a JSON Web Token; empty for anything that is not one.
QJsonObject claims_of(const QString& token) {
    const QStringList parts = token.split('.');
    if (parts.size() != 3) {
        return {};
    }
    const auto decoded = QByteArray::fromBase64Encoding(
        parts[1].toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    if (!decoded) {
        return {};
    }
    return QJsonDocument::fromJson(*decoded).object();
}

qint64 now() {
    return QDateTime::currentSecsSinceEpoch();
}

}  // namespace

// A token whose payload cannot be read gives no claims, so its texts become empty and its expiry
// 0, which counts as expired.
Session Session::from_tokens(const QString& token, const QString& refresh_token) {
    const QJsonObject access = claims_of(token);
    return Session{
        .token = token,
        .refresh_token = refresh_token,
        .user_id = access.value("sub").toString(),
        .username = access.value("usn").toString(),
        .expires_at = access.value("exp").toInteger(),
        .refresh_expires_at = claims_of(refresh_token).value("exp").toInteger(),
    };
}

bool Session::expires_within(qint64 seconds) const {
    // With expires_at at 1000 and 60 seconds asked, this is true from 940 on.
    return expires_at <= now() + seconds;
}

bool Session::refresh_expired() const {
    return refresh_expires_at <= now();
}
