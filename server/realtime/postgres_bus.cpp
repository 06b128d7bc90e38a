#include "realtime/postgres_bus.h"

#include <algorithm>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <charconv>

#include "core/log.h"

namespace tolvani {
namespace asio = boost::asio;

namespace {

constexpr const char* kChannel = "tolvani_bus";
// NOTIFY takes payloads under 8000 bytes; the sequence number goes in front.
constexpr std::size_t kMaxNotifyBytes = 7900;
// How long the log keeps a NOTIFY's messages, and so how long a node may be away and still catch up.
constexpr int kLogSeconds = 300;
constexpr auto kPruneInterval = std::chrono::seconds(1);
// A NOTIFY is one statement, so its number commits within moments of being drawn.
constexpr auto kCommitLookBack = std::chrono::seconds(10);
// Rows of the log read at once while catching up.
constexpr int kCatchUpPage = 256;

long long newest_logged(soci::session& session) {
    long long newest = 0;
    session << "SELECT COALESCE(MAX(seq), 0) FROM bus_log", soci::into(newest);
    return newest;
}

std::vector<LoggedBatch> batches_of(soci::rowset<soci::row> rows) {
    std::vector<LoggedBatch> batches;
    for (const soci::row& row : rows) {
        batches.push_back({row.get<long long>(0), row.get<std::string>(1)});
    }
    return batches;
}

// The logged batches of these numbers (as far as they have committed).
auto logged_batches(std::vector<long long> numbers) {
    return [numbers = std::move(numbers)](soci::session& session) {
        if (numbers.empty()) {
            return std::vector<LoggedBatch>();
        }
        // An array literal of numbers formed here, bound as one text.
        std::string array = "{";
        for (long long seq : numbers) {
            array += (array.size() > 1 ? "," : "") + std::to_string(seq);
        }
        array += "}";
        return batches_of((session.prepare
                               << "SELECT seq, payload FROM bus_log WHERE seq = ANY(CAST(:numbers "
                                  "AS BIGINT[])) ORDER BY seq",
                           soci::use(array)));
    };
}

// A page of the logged batches above `after`, up to `newest`.
auto logged_batches_after(long long after, long long newest) {
    return [after, newest](soci::session& session) {
        int limit = kCatchUpPage;
        return batches_of((session.prepare
                               << "SELECT seq, payload FROM bus_log WHERE seq > :after AND seq <= "
                                  ":newest ORDER BY seq LIMIT :limit",
                           soci::use(after), soci::use(newest), soci::use(limit)));
    };
}

}  // namespace

PostgresBus::PostgresBus(Database& database, asio::io_context& io, SocketRegistry& sockets,
                         std::string conninfo, std::string node_id)
    : database_(database),
      io_(io),
      sockets_(sockets),
      node_id_(std::move(node_id)),
      listener_(
          io, std::move(conninfo), kChannel,
          [this](std::string payload) { return receive(std::move(payload)); }, [this] { return catch_up(); }),
      prune_pause_(asio::make_strand(io)),
      seen_(kCommitLookBack) {}

void PostgresBus::start() {
    listener_.start();
    asio::co_spawn(prune_pause_.executor(), prune_loop(), asio::detached);
}

void PostgresBus::stop() {
    listener_.stop();
    prune_pause_.stop();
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
            // This node's own sockets have them; the other nodes miss them.
            log::bus().error("{} deliveries to other nodes failed: {}", batch.size(), error.what());
        }
    }
}

void PostgresBus::send(soci::session& session, const std::vector<std::string>& messages) {
    std::string payload;
    for (const std::string& message : messages) {
        if (!payload.empty() && payload.size() + 1 + message.size() > kMaxNotifyBytes) {
            notify(session, payload);
            payload.clear();
        }
        if (!payload.empty()) {
            payload += '\n';
        }
        payload += message;
    }
    notify(session, payload);
}

void PostgresBus::notify(soci::session& session, const std::string& messages) {
    // One statement, its own transaction: deliveries are not kept over a crash (the ones in flight are
    // lost either way), so its commit need not wait for the disk. Messages too long for the NOTIFY
    // travel as the number alone.
    std::string channel = kChannel;
    int limit = kMaxNotifyBytes;
    session
        << "WITH logged AS (INSERT INTO bus_log (payload) VALUES (:messages) RETURNING seq, payload) "
           "SELECT set_config('synchronous_commit', 'off', true), pg_notify(:channel, CASE WHEN "
           "octet_length(payload) <= :limit THEN seq || chr(10) || payload ELSE seq::text END) FROM logged",
        soci::use(messages), soci::use(channel), soci::use(limit);
}

asio::awaitable<void> PostgresBus::prune_loop() {
    for (;;) {
        // Not in the loop's condition: GCC 12 miscompiles a co_await there.
        const bool pruning = co_await prune_pause_.wait(kPruneInterval);
        if (!pruning) {
            co_return;
        }
        try {
            // Numbers follow the time of writing, so the old rows are the first ones by number.
            co_await database_.run([](soci::session& session) {
                int keep = kLogSeconds;
                session
                    << "DELETE FROM bus_log WHERE seq < COALESCE((SELECT seq FROM bus_log WHERE created_at "
                       ">= now() - :keep * interval '1 second' ORDER BY seq LIMIT 1), "
                       "9223372036854775807)",
                    soci::use(keep);
            });
        } catch (const std::exception& error) {
            log::bus().debug("could not prune the delivery log: {}", error.what());
        }
    }
}

asio::awaitable<void> PostgresBus::receive(std::string payload) {
    std::string_view text = payload;
    std::size_t header_end = std::min(text.find('\n'), text.size());
    LoggedBatch batch;
    auto [end, error] = std::from_chars(text.data(), text.data() + header_end, batch.seq);
    if (error != std::errc() || end != text.data() + header_end) {
        // A node of the version before the log sends its messages alone.
        deliver(text);
        co_return;
    }
    if (header_end < text.size()) {
        batch.messages = text.substr(header_end + 1);
    } else {
        try {
            batch.messages = co_await database_.run([seq = batch.seq](soci::session& session) {
                std::string messages;
                session << "SELECT payload FROM bus_log WHERE seq = :seq", soci::use(seq),
                    soci::into(messages);
                return messages;
            });
        } catch (const std::exception& error) {
            log::bus().error("cannot read a logged delivery: {}", error.what());
            co_return;
        }
    }
    deliver_new(batch);
}

asio::awaitable<void> PostgresBus::catch_up() {
    try {
        long long newest = co_await database_.run(newest_logged);
        if (!caught_up_before_) {
            // What was published before this node listened is for no socket of it.
            seen_.restart_at(newest);
            caught_up_before_ = true;
            co_return;
        }
        if (newest < seen_.floor()) {
            // The log was emptied (PostgreSQL restarted, or it was idle for longer than it keeps).
            seen_.restart_at(0);
        }
        std::size_t delivered = 0;
        // First the numbers that had not come before the connection dropped, then all that are newer.
        for (const LoggedBatch& batch : co_await database_.run(logged_batches(seen_.missing()))) {
            delivered += deliver_new(batch);
        }
        for (long long after = seen_.highest(); after < newest;) {
            std::vector<LoggedBatch> page = co_await database_.run(logged_batches_after(after, newest));
            if (page.empty()) {
                break;
            }
            for (const LoggedBatch& batch : page) {
                delivered += deliver_new(batch);
            }
            after = page.back().seq;
        }
        log::bus().info("caught up with {} notifications sent while not listening", delivered);
    } catch (const std::exception& error) {
        log::bus().error("cannot catch up with deliveries sent while not listening: {}", error.what());
    }
}

bool PostgresBus::deliver_new(const LoggedBatch& batch) {
    if (!seen_.add(batch.seq)) {
        return false;
    }
    deliver(batch.messages);
    return true;
}

void PostgresBus::deliver(std::string_view messages) {
    // Serialised messages hold no line breaks: JSON escapes them in strings.
    std::size_t start = 0;
    while (start <= messages.size()) {
        std::size_t end = std::min(messages.find('\n', start), messages.size());
        std::optional<BusMessage> message = BusMessage::from_json(messages.substr(start, end - start));
        if (message && message->origin != node_id_) {
            sockets_.dispatch(*message);
        }
        start = end + 1;
    }
}

}  // namespace tolvani
