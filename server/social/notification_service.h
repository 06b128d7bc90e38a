#pragma once

#include <boost/asio/awaitable.hpp>
#include <functional>
#include <string>
#include <vector>

#include "core/protocol.h"
#include "realtime/bus.h"
#include "store/database.h"
#include "store/notification_repository.h"

namespace tolvani {

struct Notification {
    std::string user_id;  // who gets it
    NotificationCode code{};
    std::string subject;
    std::string content;    // a JSON object text; may be empty
    std::string sender_id;  // empty: the server itself
    bool persistent = false;
};

// Notifications for a caller that stores them with a statement of its own (a move): the rows of the
// persistent ones, and every one's delivery.
struct NotificationBatch {
    std::vector<NotificationRow> stored;
    std::vector<BusMessage> deliveries;
};

// In-app notifications: persistent ones are stored; every one is delivered live to every socket of its
// user on every node.
class NotificationService {
  public:
    static constexpr int kMaxListed = 100;
    using Listener = std::function<void(const Notification&)>;

    NotificationService(Database& database, Bus& bus) : database_(database), bus_(bus) {}

    // Stores the notification when it is persistent; the delivery is the caller's to publish.
    BusMessage store(soci::session& session, const Notification& notification);
    // Inside the caller's transaction: stored with it, delivered once it commits.
    void send(soci::session& session, const Notification& notification);
    // On its own.
    boost::asio::awaitable<void> send(Notification notification);
    // send(session, ...) in two steps, for a caller that stores batch.stored itself and then delivers.
    static NotificationBatch batch_of(const std::vector<Notification>& notifications);
    void deliver(soci::session& session, const NotificationBatch& batch);
    // Hears every notification that send() on its own has delivered (push uses it); set before start.
    void on_sent(Listener listener) { listener_ = std::move(listener); }

    boost::asio::awaitable<std::vector<NotificationRow>> list(std::string user_id, int limit);
    boost::asio::awaitable<void> remove(std::string user_id, std::vector<std::string> ids);

  private:
    static NotificationRow row_of(const Notification& notification);
    static BusMessage delivery_of(const NotificationRow& row, bool persistent);

    Database& database_;
    Bus& bus_;
    Listener listener_;
};

}  // namespace tolvani
