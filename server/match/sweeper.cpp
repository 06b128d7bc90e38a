/*
 * Runs a loop that sweeps idle matches, waits for the interval and starts again until it is
 * stopped. A sweep takes each turn time in batches: one database call reads the ids, then the
 * match service handles them one after another.
 */
#include "match/sweeper.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "core/clock.h"
#include "core/log.h"
#include "match/match_repository.h"

namespace tolvani {

Sweeper::Sweeper(boost::asio::io_context& io, Database& database, MatchService& matches,
                 std::chrono::milliseconds interval, prometheus::Counter& completed)
    : database_(database),
      matches_(matches),
      interval_(interval),
      completed_(completed),
      pause_(boost::asio::make_strand(io)) {}

void Sweeper::start() {
    // The detached coroutine keeps using this object, so the Sweeper has to outlive it.
    boost::asio::co_spawn(pause_.executor(), run(), boost::asio::detached);
}

void Sweeper::stop() {
    pause_.stop();
}

boost::asio::awaitable<void> Sweeper::run() {
    for (;;) {
        try {
            co_await sweep();
            completed_.Increment();
        } catch (const std::exception& error) {
            // An exception abandons the rest of the sweep, which is then not counted. The loop
            // itself goes on, and the next sweep starts from the beginning after the usual pause.
            log::sweeper().error("{}", error.what());
        }
        // Not in the loop's condition: GCC 12 miscompiles a co_await there.
        const bool sweeping = co_await pause_.wait(interval_);
        if (!sweeping) {
            co_return;
        }
    }
}

boost::asio::awaitable<void> Sweeper::sweep() {
    // Timeouts first: a match idle past both limits is cancelled, not reminded.
    for (bool reminders : {false, true}) {
        for (int turn_hours : kTurnHoursChoices) {
            bool more = true;
            while (more) {
                more = co_await sweep_batch(turn_hours, reminders);
            }
        }
    }
}

boost::asio::awaitable<bool> Sweeper::sweep_batch(int turn_hours, bool reminders) {
    std::chrono::milliseconds idle_for = reminders ? reminder_delay(turn_hours) : turn_time(turn_hours);
    // With the clock at 10,000,000 and an idle time of 3,600,000 milliseconds, the cutoff is
    // 6,400,000.
    long long cutoff = matches_.clock().now_millis() - idle_for.count();
    std::vector<std::string> ids = co_await database_.run([&](soci::session& session) {
        return MatchRepository(session, database_.dialect())
            .idle_since(turn_hours, cutoff, reminders, kBatchSize);
    });
    for (std::string& id : ids) {
        if (reminders) {
            co_await matches_.remind(std::move(id));
        } else {
            co_await matches_.expire(std::move(id));
        }
    }
    // With 250 idle matches the batches hold 100, 100 and 50, and the short one ends the loop in
    // sweep(). The query takes no offset, so the loop advances because handled matches are no
    // longer found.
    co_return ids.size() == kBatchSize;
}

}  // namespace tolvani
