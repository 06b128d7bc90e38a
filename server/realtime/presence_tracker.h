#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/asio/io_context.hpp>
#include <chrono>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/loop_timer.h"
#include "core/outage_log.h"
#include "store/database.h"

namespace tolvani {

// This node's part of presence: which of its users are online, written to the presence table by one
// flusher at a time (so a quick connect and disconnect cannot be stored out of order), and the node's
// heartbeat, without which other nodes stop counting its users after three beats.
class PresenceTracker {
  public:
    PresenceTracker(Database& database, boost::asio::io_context& io, std::string node_id,
                    std::chrono::seconds heartbeat);

    const std::string& node_id() const { return node_id_; }
    // Seconds since the epoch before which a heartbeat is stale.
    long long cutoff() const;

    // Blocking: registers the node. Then beats on the io_context.
    void start();
    // Ends the heartbeat after the beat under way; thread-safe.
    void stop_beating();
    // Blocking, after the io_context has stopped: the node's users go offline at once.
    void stop();

    // Thread-safe.
    void set_online(const std::string& user_id, bool online);

    // Those of `user_ids` that are online on any node.
    boost::asio::awaitable<std::set<std::string>> online_among(std::vector<std::string> user_ids);

  private:
    boost::asio::awaitable<void> heartbeat_loop();
    boost::asio::awaitable<void> beat();
    boost::asio::awaitable<void> flush_loop();
    void start_flush();
    void keep_for_retry(const std::unordered_map<std::string, bool>& failed);

    Database& database_;
    boost::asio::io_context& io_;
    std::string node_id_;
    std::chrono::seconds heartbeat_;
    LoopTimer pause_;
    // Beats and flushes retry at every heartbeat: an outage is one line when it begins and one when it ends.
    OutageLog store_outage_;

    std::mutex mutex_;
    std::unordered_set<std::string> online_;
    std::unordered_map<std::string, bool> pending_;
    bool flushing_ = false;
};

}  // namespace tolvani
