#include "realtime/postgres_bus.h"

#include "core/clock.h"
#include "core/ids.h"
#include "core/log.h"

namespace tolvani {
namespace asio = boost::asio;

namespace {

constexpr const char* kChannel = "tolvani_bus";
// NOTIFY takes payloads under 8000 bytes.
constexpr std::size_t kMaxNotifyBytes = 7900;
// A stored message is read back within moments; older ones are left over from nodes that were down.
constexpr long long kStoredMessageSeconds = 300;
// Marks a payload that is the id of a stored message.
constexpr char kStoredMarker = '@';

}  // namespace

PostgresBus::PostgresBus(Database& database, asio::io_context& io, SocketRegistry& sockets,
                         std::string conninfo, std::string node_id)
    : database_(database),
      sockets_(sockets),
      node_id_(std::move(node_id)),
      listener_(io, std::move(conninfo), kChannel,
                [this](std::string payload) { return receive(std::move(payload)); }) {}

void PostgresBus::start() {
    listener_.start();
}

void PostgresBus::publish(soci::session& session, const BusMessage& message) {
    std::string payload = message.to_json();
    if (payload.size() > kMaxNotifyBytes) {
        std::string id = random_uuid();
        long long now = unix_seconds();
        long long stale = now - kStoredMessageSeconds;
        session << "DELETE FROM bus_messages WHERE created_at < :stale", soci::use(stale);
        session << "INSERT INTO bus_messages (id, body, created_at) VALUES (:id, :body, :now)", soci::use(id),
            soci::use(payload), soci::use(now);
        payload = kStoredMarker + id;
    }
    std::string channel = kChannel;
    session << "SELECT pg_notify(:channel, :payload)", soci::use(channel), soci::use(payload);
}

asio::awaitable<void> PostgresBus::publish(BusMessage message) {
    sockets_.dispatch(message);
    message.origin = node_id_;
    co_await database_.run([&](soci::session& session) { publish(session, message); });
}

asio::awaitable<void> PostgresBus::receive(std::string payload) {
    try {
        if (!payload.empty() && payload.front() == kStoredMarker) {
            std::string id = payload.substr(1);
            payload = co_await database_.run([&](soci::session& session) {
                std::string body;
                session << "SELECT body FROM bus_messages WHERE id = :id", soci::use(id), soci::into(body);
                return body;
            });
        }
    } catch (const std::exception& error) {
        log::bus().error("cannot read a stored delivery: {}", error.what());
        co_return;
    }
    std::optional<BusMessage> message = BusMessage::from_json(payload);
    if (message && message->origin != node_id_) {
        sockets_.dispatch(*message);
    }
}

}  // namespace tolvani
