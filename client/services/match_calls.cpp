/*
 * Decides whether a page showing one match reloads, filtering first by the notification's code and
 * then by the match id in its JSON content.
 */
#include "services/match_calls.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "platform/realtime_socket.h"
#include "services/backend.h"

bool MatchCalls::concerns_match(const ServerNotification& notification, const QString& match_id) {
    if (notification.code != Backend::NOTIFY_YOUR_TURN && notification.code != Backend::NOTIFY_GAME_OVER) {
        return false;
    }
    const QJsonDocument content = QJsonDocument::fromJson(notification.content.toUtf8());
    // A missing or non-string id reads as an empty string, so it equals only an empty match_id.
    return content.isObject() && content.object().value(MATCH_ID).toString() == match_id;
}
