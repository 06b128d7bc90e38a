#include "realtime/postgres_bus.h"

#include <algorithm>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>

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
      io_(io),
      sockets_(sockets),
      node_id_(std::move(node_id)),
      listener_(io, std::move(conninfo), kChannel,
                [this](std::string payload) { return receive(std::move(payload)); }) {}

void PostgresBus::start() {
    listener_.start();
}

void PostgresBus::publish(soci::session&, const BusMessage& message) {
    database_.after_commit([this, message] { enqueue(message); });
}

asio::awaitable<void> PostgresBus::publish(BusMessage message) {
    enqueue(std::move(message));
    co_return;
}

void PostgresBus::enqueue(BusMessage message) {
    sockets_.dispatch(message);
    message.origin = node_id_;
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(message.to_json());
        if (sending_) {
            return;
        }
        sending_ = true;
    }
    // Outside the lock: co_spawn may start the sender at once on this thread.
    asio::co_spawn(io_, send_batches(), asio::detached);
}

asio::awaitable<void> PostgresBus::send_batches() {
    for (;;) {
        std::vector<std::string> batch;
        {
            std::lock_guard lock(mutex_);
            if (queue_.empty()) {
                sending_ = false;
                co_return;
            }
            batch.swap(queue_);
        }
        try {
            co_await database_.run([&](soci::session& session) { send(session, batch); });
        } catch (const std::exception& error) {
            // This node's own sockets have them; the other nodes miss them, as while their listener is away.
            log::bus().error("{} deliveries to other nodes failed: {}", batch.size(), error.what());
        }
    }
}

void PostgresBus::send(soci::session& session, const std::vector<std::string>& messages) {
    std::string payload;
    for (const std::string& message : messages) {
        if (!payload.empty() && payload.size() + 1 + message.size() > kMaxNotifyBytes) {
            notify(session, std::move(payload));
            payload.clear();
        }
        if (!payload.empty()) {
            payload += '\n';
        }
        payload += message;
    }
    notify(session, std::move(payload));
}

void PostgresBus::notify(soci::session& session, std::string payload) {
    if (payload.size() > kMaxNotifyBytes) {
        std::string id = random_uuid();
        long long now = unix_seconds();
        long long stale = now - kStoredMessageSeconds;
        session << "DELETE FROM bus_messages WHERE created_at < :stale", soci::use(stale);
        session << "INSERT INTO bus_messages (id, body, created_at) VALUES (:id, :body, :now)", soci::use(id),
            soci::use(payload), soci::use(now);
        payload = kStoredMarker + id;
    }
    // One statement, its own transaction: deliveries are not kept (a crash loses the ones in flight
    // either way), so its commit need not wait for the disk.
    std::string channel = kChannel;
    session << "SELECT set_config('synchronous_commit', 'off', true), pg_notify(:channel, :payload)",
        soci::use(channel), soci::use(payload);
}

asio::awaitable<void> PostgresBus::receive(std::string payload) {
    // Serialised messages hold no line breaks: JSON escapes them in strings.
    std::size_t start = 0;
    while (start <= payload.size()) {
        std::size_t end = std::min(payload.find('\n', start), payload.size());
        co_await receive_one(payload.substr(start, end - start));
        start = end + 1;
    }
}

asio::awaitable<void> PostgresBus::receive_one(std::string payload) {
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
