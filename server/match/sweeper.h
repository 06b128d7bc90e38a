#pragma once

#include <prometheus/counter.h>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/io_context.hpp>
#include <chrono>

#include "core/loop_timer.h"
#include "match/match_service.h"
#include "store/database.h"

namespace tolvani {

// Cancels matches idle for their turn time and reminds the player on turn once when a quarter of it is
// left. Every node may run one: each match is claimed in its own transaction that acts only when the
// match is still idle, so it is handled once.
class Sweeper {
  public:
    static constexpr int kBatchSize = 100;

    // `interval` passes between two sweeps; `completed` counts them.
    Sweeper(boost::asio::io_context& io, Database& database, MatchService& matches,
            std::chrono::milliseconds interval, prometheus::Counter& completed);

    void start();
    // Ends the sweeps after the one under way; thread-safe.
    void stop();

  private:
    boost::asio::awaitable<void> run();
    boost::asio::awaitable<void> sweep();
    // Handles one batch of the matches with the turn time; true when it was full, so that more may wait.
    boost::asio::awaitable<bool> sweep_batch(int turn_hours, bool reminders);

    Database& database_;
    MatchService& matches_;
    std::chrono::milliseconds interval_;
    prometheus::Counter& completed_;
    LoopTimer pause_;
};

}  // namespace tolvani
