#pragma once

#include <QString>

// A signed-in session: the two tokens and what the app reads from their claims. The claims are
// read without checking the signature; only the server can check it.
struct Session {
    QString token;
    QString refresh_token;
    QString user_id;
    QString username;
    qint64 expires_at = 0;          // access token, seconds since 1970
    qint64 refresh_expires_at = 0;  // refresh token, seconds since 1970

    static Session from_tokens(const QString& token, const QString& refresh_token);

    // True also when the access token has already expired.
    bool expires_within(qint64 seconds) const;
    bool refresh_expired() const;
};
