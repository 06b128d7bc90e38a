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
                 SweepSettings settings)
    : database_(database), matches_(matches), settings_(settings), pause_(boost::asio::make_strand(io)) {}

void Sweeper::start() {
    boost::asio::co_spawn(pause_.executor(), run(), boost::asio::detached);
}

void Sweeper::stop() {
    pause_.stop();
}

boost::asio::awaitable<void> Sweeper::run() {
    for (;;) {
        try {
            co_await sweep();
        } catch (const std::exception& error) {
            log::sweeper().error("{}", error.what());
        }
        // Not in the loop's condition: GCC 12 miscompiles a co_await there.
        const bool sweeping = co_await pause_.wait(settings_.interval);
        if (!sweeping) {
            co_return;
        }
    }
}

boost::asio::awaitable<void> Sweeper::sweep() {
    // Timeouts first: a match idle past both limits is cancelled, not reminded.
    for (bool reminders : {false, true}) {
        bool more = true;
        while (more) {
            more = co_await sweep_batch(reminders);
        }
    }
}

boost::asio::awaitable<bool> Sweeper::sweep_batch(bool reminders) {
    auto idle_for = reminders ? settings_.turn_reminder : settings_.turn_timeout;
    long long cutoff =
        unix_millis() - std::chrono::duration_cast<std::chrono::milliseconds>(idle_for).count();
    std::vector<std::string> ids = co_await database_.run([&](soci::session& session) {
        return MatchRepository(session, database_.dialect()).idle_since(cutoff, reminders, kBatchSize);
    });
    for (std::string& id : ids) {
        if (reminders) {
            co_await matches_.remind(std::move(id), cutoff);
        } else {
            co_await matches_.expire(std::move(id), cutoff);
        }
    }
    co_return ids.size() == kBatchSize;
}

}  // namespace tolvani
