/*
 * Drives the server with one thread per table and adds up what the tables report. Each TablePlay
 * keeps its current match in view_: start_match() fills it, an accepted move replaces it, and a
 * refused one clears it so that the loop starts another match. The threads share the latch and the
 * LatencyStats, while each LoadResult belongs to one thread until run_load() collects it.
 */
#include "load_run.h"

#include <boost/json.hpp>
#include <chrono>
#include <future>
#include <latch>
#include <random>
#include <stdexcept>
#include <thread>

#include "dice_moves.h"
#include "testing/http_client.h"

namespace tolvani::bench {
namespace bj = boost::json;
using Clock = std::chrono::steady_clock;

namespace {

// One table's loop over its matches.
class TablePlay {
  public:
    TablePlay(std::uint16_t port, const Table& table, const LoadSettings& settings, LatencyStats& latencies,
              unsigned seed)
        : client_(port, testing::HttpClient::Connection::kKeptAlive),
          table_(table),
          settings_(settings),
          latencies_(latencies),
          random_(seed) {}

    // Every table creates its first match before any of them starts to move: 64 creations at one instant
    // would otherwise hold the database threads while the first paced moves wait behind them.
    LoadResult play(std::latch& created) {
        LoadResult result;
        bool started = start_match(result);
        // A table whose match could not be created arrives too, since the latch counts every table
        // and the others would wait forever.
        created.arrive_and_wait();
        if (!started) {
            return result;
        }
        Clock::time_point start = Clock::now();
        while (result.moves < settings_.moves_per_table) {
            // The null test has to come first, as at() throws on a value that is not an object.
            if ((view_.is_null() || view_.at("status") != "active") && !start_match(result)) {
                break;
            }
            // The pause comes before the clock is read, so it is not part of the latency.
            pace(start, result.moves);
            Clock::time_point sent = Clock::now();
            testing::RpcResult answer =
                client_.rpc(player_on_turn(table_, view_).token, "submit_move", next_move(view_, random_));
            latencies_.add(std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
            if (answer.code == testing::RpcResult::kConnectionLost) {
                result.connection_lost = true;
                break;
            }
            if (answer.code != 0) {
                ++result.refused;
                view_ = nullptr;
                continue;
            }
            view_ = std::move(answer.data);
            // Overwrites the entry of this match, which so holds the latest move count answered.
            result.acknowledged[std::string(view_.at("matchId").as_string())] = {
                table_[0].token, view_.at("moveCount").as_int64()};
            ++result.moves;
        }
        return result;
    }

  private:
    bool start_match(LoadResult& result) {
        bj::array opponents;
        for (std::size_t i = 1; i < table_.size(); ++i) {
            opponents.push_back(bj::value(table_[i].id));
        }
        testing::RpcResult answer =
            client_.rpc(table_[0].token, "create_match", {{"gameId", "dice"}, {"opponents", opponents}});
        if (answer.code != 0) {
            result.connection_lost = answer.code == testing::RpcResult::kConnectionLost;
            return false;
        }
        view_ = std::move(answer.data);
        // Recorded at 0 moves, so that a match whose first move is never answered is still known
        // to the caller.
        result.acknowledged[std::string(view_.at("matchId").as_string())] = {table_[0].token, 0};
        return true;
    }

    // Tables start at random phases of their interval, so that paced requests do not come in bursts.
    void pace(Clock::time_point start, long long moves) {
        if (settings_.moves_per_second_per_table <= 0) {
            return;
        }
        // Negative means not drawn yet; each table draws its phase once and keeps it.
        if (phase_ < 0) {
            phase_ = std::uniform_real_distribution<double>(0, 1)(random_);
        }
        // Due times count from the start and not from the last move, so a slow answer does not
        // lower the rate for good. At 2 moves/s and phase 0.5, move 0 is due after 0.25 s and move
        // 3 after 1.75 s.
        std::this_thread::sleep_until(
            start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(
                        (moves + phase_) / settings_.moves_per_second_per_table)));
    }

    testing::HttpClient client_;
    const Table& table_;
    const LoadSettings& settings_;
    LatencyStats& latencies_;
    std::mt19937 random_;
    double phase_ = -1;
    bj::value view_;
};

}  // namespace

LoadResult run_load(std::uint16_t port, const std::vector<Table>& tables, const LoadSettings& settings,
                    LatencyStats& latencies) {
    Clock::time_point start = Clock::now();
    // Has to be declared before the futures: if an exception leaves this function, their
    // destructors wait for threads that still use the latch.
    std::latch created(static_cast<std::ptrdiff_t>(tables.size()));
    std::vector<std::future<LoadResult>> plays;
    for (std::size_t i = 0; i < tables.size(); ++i) {
        plays.push_back(std::async(std::launch::async, [&, i] {
            // The seed depends on the table's index alone, so a table starts from the same random
            // state in every run.
            return TablePlay(port, tables[i], settings, latencies, static_cast<unsigned>(i + 1))
                .play(created);
        }));
    }
    LoadResult total;
    for (auto& play : plays) {
        // get() waits for the table and rethrows what its thread threw.
        LoadResult table = play.get();
        total.moves += table.moves;
        total.refused += table.refused;
        total.connection_lost = total.connection_lost || table.connection_lost;
        total.acknowledged.insert(table.acknowledged.begin(), table.acknowledged.end());
    }
    total.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return total;
}

}  // namespace tolvani::bench
