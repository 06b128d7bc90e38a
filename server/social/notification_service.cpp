/*
 * Turns notifications into database rows and live bus messages, and lists or removes the stored
 * ones. Each path starts with row_of and ends in delivery_of; between them the row is inserted
 * only if the notification is persistent. The overloads with a session work inside the caller's
 * transaction, while the awaitable send does its own database work, then publishes, then calls the
 * listener. The session paths never call the listener.
 */
#include "social/notification_service.h"

#include "core/ids.h"
#include "core/status.h"
#include "core/timestamp.h"
#include "social/record_json.h"

namespace tolvani {

// Draws a new id and time on each call, so call it once per notification and use that row for both
// the insert and the delivery; otherwise the id a client sees live would not match the stored one.
NotificationRow NotificationService::row_of(const Notification& notification) {
    return {random_uuid(),        notification.user_id, number_of(notification.code),
            notification.subject, notification.content, notification.sender_id,
            unix_micros()};
}

BusMessage NotificationService::delivery_of(const NotificationRow& row, bool persistent) {
    boost::json::object envelope{{"type", "notification"},
                                 {"notification", notification_json(row, persistent)}};
    BusMessage message;
    message.user_ids = {row.user_id};
    message.envelope = boost::json::serialize(envelope);
    return message;
}

BusMessage NotificationService::store(soci::session& session, const Notification& notification) {
    NotificationRow row = row_of(notification);
    if (notification.persistent) {
        NotificationRepository(session).insert(row);
    }
    return delivery_of(row, notification.persistent);
}

void NotificationService::send(soci::session& session, const Notification& notification) {
    bus_.publish(session, store(session, notification));
}

NotificationBatch NotificationService::batch_of(const std::vector<Notification>& notifications) {
    NotificationBatch batch;
    for (const Notification& notification : notifications) {
        NotificationRow row = row_of(notification);
        // The delivery is built first because the row may be moved away just below.
        batch.deliveries.push_back(delivery_of(row, notification.persistent));
        if (notification.persistent) {
            // Positions in the two vectors need not match: three notifications with only the
            // middle one not persistent give three deliveries but two stored rows.
            batch.stored.push_back(std::move(row));
        }
    }
    return batch;
}

void NotificationService::deliver(soci::session& session, const NotificationBatch& batch) {
    for (const BusMessage& delivery : batch.deliveries) {
        bus_.publish(session, delivery);
    }
}

boost::asio::awaitable<void> NotificationService::send(Notification notification) {
    NotificationRow row = row_of(notification);
    if (notification.persistent) {
        co_await database_.run([&](soci::session& session) { NotificationRepository(session).insert(row); });
    }
    // Reached only after the insert has succeeded: if it throws, nothing is published and the
    // listener is not called.
    co_await bus_.publish(delivery_of(row, notification.persistent));
    // Without on_sent the std::function is empty, and calling it would throw.
    if (listener_) {
        listener_(notification);
    }
}

boost::asio::awaitable<std::vector<NotificationRow>> NotificationService::list(std::string user_id,
                                                                               int limit) {
    if (limit < 1 || limit > kMaxListed) {
        throw ApiError(StatusCode::kInvalidArgument,
                       "Es können 1 bis 100 Benachrichtigungen abgefragt werden.");
    }
    co_return co_await database_.run(
        [&](soci::session& session) { return NotificationRepository(session).newest(user_id, limit); });
}

boost::asio::awaitable<void> NotificationService::remove(std::string user_id, std::vector<std::string> ids) {
    co_await database_.transact(
        [&](soci::session& session) { NotificationRepository(session).remove(user_id, ids); });
}

}  // namespace tolvani
