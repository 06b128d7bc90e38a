/*
 * Builds the JSON objects for notifications and chat messages from their database rows. Both turn
 * created_at into a text time.
 */
#include "social/record_json.h"

#include "core/timestamp.h"

namespace tolvani {

boost::json::object notification_json(const NotificationRow& row, bool persistent) {
    // The content goes in as the row holds it: JSON text inside a string, not parsed into a nested
    // object.
    return {{"id", row.id},
            {"code", row.code},
            {"subject", row.subject},
            {"content", row.content},
            {"sender_id", row.sender_id},
            {"create_time", iso8601_utc(row.created_at)},
            {"persistent", persistent}};
}

boost::json::object chat_message_json(const ChatMessageRow& row) {
    return {{"message_id", row.id},
            {"channel_id", row.channel_id},
            {"sender_id", row.sender_id},
            {"content", row.content},
            {"create_time", iso8601_utc(row.created_at)}};
}

}  // namespace tolvani
