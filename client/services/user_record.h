#pragma once

#include <QString>

// One user as the app keeps it.
struct UserRecord {
    QString id;
    QString username;
    QString display_name;
    QString avatar_url;  // empty: no avatar
    bool online = false;
    QString email;  // only in the signed-in user's own record
};
