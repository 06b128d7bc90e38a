#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/asio/io_context.hpp>
#include <chrono>

#include "core/loop_timer.h"
#include "match/match_service.h"
#include "store/database.h"

namespace tolvani {

struct SweepSettings {
    std::chrono::seconds turn_timeout;   // without a move this long, a match is cancelled
    std::chrono::seconds turn_reminder;  // without a move this long, the player on turn is reminded once
    std::chrono::milliseconds interval;  // between two sweeps
};

// Cancels idle matches and reminds idle players. Every node may run one: each match is claimed in its
// own transaction that acts only when the match is still idle, so it is handled once.
class Sweeper {
  public:
    static constexpr int kBatchSize = 100;

    Sweeper(boost::asio::io_context& io, Database& database, MatchService& matches, SweepSettings settings);

    void start();
    // Ends the sweeps after the one under way; thread-safe.
    void stop();

  private:
    boost::asio::awaitable<void> run();
    boost::asio::awaitable<void> sweep();
    // Handles one batch; true when it was full, so that more may wait.
    boost::asio::awaitable<bool> sweep_batch(bool reminders);

    Database& database_;
    MatchService& matches_;
    SweepSettings settings_;
    LoopTimer pause_;
};

}  // namespace tolvani
