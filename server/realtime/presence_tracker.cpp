#include "realtime/presence_tracker.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "core/clock.h"
#include "core/log.h"
#include "store/presence_repository.h"

namespace tolvani {
namespace asio = boost::asio;

namespace {

constexpr int kBeatsBeforeStale = 3;

void store_changes(soci::session& session, const std::string& node_id,
                   const std::unordered_map<std::string, bool>& changes) {
    PresenceRepository presence(session);
    // Once the node is removed its rows are gone; the heartbeat registers it again with every online user.
    if (!presence.hold_node(node_id)) {
        return;
    }
    for (const auto& [user_id, online] : changes) {
        if (online) {
            presence.add(node_id, user_id);
        } else {
            presence.remove(node_id, user_id);
        }
    }
}

}  // namespace

PresenceTracker::PresenceTracker(Database& database, asio::io_context& io, std::string node_id,
                                 std::chrono::seconds heartbeat)
    : database_(database),
      io_(io),
      node_id_(std::move(node_id)),
      heartbeat_(heartbeat),
      pause_(boost::asio::make_strand(io)),
      store_outage_(log::presence(), "the presence store") {}

long long PresenceTracker::cutoff() const {
    return unix_seconds() - kBeatsBeforeStale * heartbeat_.count();
}

void PresenceTracker::start() {
    auto add = [&](soci::session& session) {
        PresenceRepository presence(session);
        presence.remove_nodes_before(cutoff());
        presence.add_node(node_id_, unix_seconds());
    };
    try {
        database_.with_session(add);
    } catch (const std::exception& error) {
        // A full disk must not keep the server from serving reads; the heartbeat registers it later.
        log::presence().warn("could not register this node, trying again at the next heartbeat: {}",
                             error.what());
    }
    asio::co_spawn(pause_.executor(), heartbeat_loop(), asio::detached);
}

void PresenceTracker::stop_beating() {
    pause_.stop();
}

void PresenceTracker::stop() {
    auto remove = [&](soci::session& session) { PresenceRepository(session).remove_node(node_id_); };
    try {
        database_.with_session(remove);
    } catch (const std::exception& error) {
        log::presence().warn("could not remove this node: {}", error.what());
    }
}

void PresenceTracker::set_online(const std::string& user_id, bool online) {
    {
        std::lock_guard lock(mutex_);
        if (online) {
            online_.insert(user_id);
        } else {
            online_.erase(user_id);
        }
        pending_[user_id] = online;
    }
    start_flush();
}

asio::awaitable<std::set<std::string>> PresenceTracker::online_among(std::vector<std::string> user_ids) {
    long long stale_before = cutoff();
    co_return co_await database_.run([&](soci::session& session) {
        PresenceRepository presence(session);
        std::set<std::string> online;
        for (const std::string& user_id : user_ids) {
            if (presence.online(user_id, stale_before)) {
                online.insert(user_id);
            }
        }
        return online;
    });
}

void PresenceTracker::start_flush() {
    {
        std::lock_guard lock(mutex_);
        if (flushing_) {
            return;
        }
        flushing_ = true;
    }
    // Outside the lock: co_spawn may run the flusher at once on this thread.
    asio::co_spawn(io_, flush_loop(), asio::detached);
}

asio::awaitable<void> PresenceTracker::flush_loop() {
    for (;;) {
        std::unordered_map<std::string, bool> batch;
        {
            std::lock_guard lock(mutex_);
            if (pending_.empty()) {
                flushing_ = false;
                co_return;
            }
            batch.swap(pending_);
        }
        // By value: at a stop the io_context ends before this write answers, and the write may run on
        // after the tracker is gone.
        auto store = [node_id = node_id_, batch](soci::session& session) {
            store_changes(session, node_id, batch);
        };
        try {
            co_await database_.transact(std::move(store));
            store_outage_.reached();
        } catch (const std::exception& error) {
            store_outage_.failed(error.what());
            keep_for_retry(batch);
            co_return;
        }
    }
}

void PresenceTracker::keep_for_retry(const std::unordered_map<std::string, bool>& failed) {
    std::lock_guard lock(mutex_);
    for (const auto& [user_id, online] : failed) {
        pending_.try_emplace(user_id, online);  // a change made since is newer
    }
    flushing_ = false;
}

asio::awaitable<void> PresenceTracker::heartbeat_loop() {
    // No co_await in a loop's condition: GCC 12 miscompiles it.
    for (;;) {
        const bool beating = co_await pause_.wait(heartbeat_);
        if (!beating) {
            co_return;
        }
        co_await beat();
    }
}

asio::awaitable<void> PresenceTracker::beat() {
    try {
        bool known = co_await database_.run([&](soci::session& session) {
            PresenceRepository presence(session);
            presence.remove_nodes_before(cutoff());
            return presence.beat(node_id_, unix_seconds());
        });
        store_outage_.reached();
        if (known) {
            start_flush();  // what a failed flush kept
            co_return;
        }
        // Another node took this one for dead (a stall or an outage): come back with every user.
        log::presence().warn("this node was taken for dead; registering again");
        co_await database_.run(
            [&](soci::session& session) { PresenceRepository(session).add_node(node_id_, unix_seconds()); });
        {
            std::lock_guard lock(mutex_);
            for (const std::string& user_id : online_) {
                pending_[user_id] = true;
            }
        }
        start_flush();
    } catch (const std::exception& error) {
        store_outage_.failed(error.what());
    }
}

}  // namespace tolvani
