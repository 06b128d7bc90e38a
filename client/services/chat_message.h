#pragma once

#include <QString>

// A chat message as the chat page shows it.
struct ChatMessage {
    QString id;
    QString channel_id;
    QString sender_id;
    QString text;     // empty when the content holds no text
    qint64 time = 0;  // seconds since 1970 (UTC); 0 when the message carries no time
};
