#pragma once

#include <QJsonValue>
#include <QList>
#include <QString>
#include <optional>

#include "services/chat_message.h"
#include "services/friend_entry.h"
#include "services/leaderboard_record.h"

// The outcome of a server operation: on failure a text ready to show, on success what the
// operation names among the extras.
struct CallResult {
    bool ok = false;
    QString error;
    // The decoded answer of a remote call; none when it was empty or not JSON.
    std::optional<QJsonValue> data;
    QList<FriendEntry> friends;
    QList<LeaderboardRecord> records;
    std::optional<LeaderboardRecord> mine;  // none: the user has no record on the board
    QString channel_id;
    QList<ChatMessage> messages;  // oldest first

    static CallResult success() { return {.ok = true}; }
    static CallResult failure(QString error) { return {.ok = false, .error = std::move(error)}; }
};
