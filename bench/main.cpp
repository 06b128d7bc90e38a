// tolvani-bench: plays dice matches against a tolvani-server on loopback and prints its figures.
#include <sodium.h>

#include <boost/program_options.hpp>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <future>
#include <iostream>
#include <optional>
#include <thread>

#include "core/ids.h"
#include "load_run.h"
#include "postgres_wal.h"
#include "replay_check.h"
#include "stored_moves.h"
#include "testing/server_process.h"
#include "write_ceiling.h"

namespace tolvani::bench {
namespace {

namespace po = boost::program_options;
namespace fs = std::filesystem;

constexpr long long kCeilingWrites = 10000;
// More log than one run writes (some 60 MB at --moves 20000), so that no run waits for a new segment.
constexpr int kWalMegabytes = 256;

// The initial values are also the command line's defaults, since parse() hands them to
// default_value().
struct Options {
    std::string database;  // empty: a fresh SQLite file
    int tables = 64;
    long long moves = 40000;
    unsigned server_threads = 4;
    unsigned database_threads = 16;
    long long stored_moves = 0;
    double paced_rate = 0;  // 0: half the full-speed rate
    bool crash = false;
};

// Returns nothing once the help is printed, which main() turns into exit code 0. An unknown option
// or a malformed value makes Boost throw, and main() then ends with 2.
std::optional<Options> parse(int argc, char** argv) {
    Options options;
    po::options_description described("tolvani-bench options");
    described.add_options()("help", "show this help")                                                      //
        ("database", po::value(&options.database), "PostgreSQL URL (default: a fresh SQLite file)")        //
        ("tables", po::value(&options.tables)->default_value(options.tables), "tables playing at once")    //
        ("moves", po::value(&options.moves)->default_value(options.moves), "moves of the full-speed run")  //
        ("server-threads", po::value(&options.server_threads)->default_value(options.server_threads),
         "network threads of the server")  //
        ("database-threads", po::value(&options.database_threads)->default_value(options.database_threads),
         "database connections of the server and of the ceiling measurement")  //
        ("stored-moves", po::value(&options.stored_moves)->default_value(options.stored_moves),
         "moves of finished matches stored before the run")  //
        ("paced-rate", po::value(&options.paced_rate)->default_value(options.paced_rate),
         "moves/s of the paced run, so that two servers can be compared at one rate (default: half the "
         "full-speed rate)")  //
        ("crash", po::bool_switch(&options.crash), "kill the server during the load and check what survived");
    po::variables_map values;
    po::store(po::parse_command_line(argc, argv, described), values);
    if (values.count("help")) {
        std::cout << described << "\n";
        return std::nullopt;
    }
    // The fields of options are written here and not by store(), so nothing above may rely on
    // them.
    po::notify(values);
    return options;
}

// A fresh data folder and database for one run, and the server on them.
struct Setup {
    // The order of these members matters: database_url is built from folder, and server_options
    // from database_url. The random part of the name keeps runs at the same time apart.
    fs::path folder = fs::temp_directory_path() / ("tolvani-bench-" + random_token(8));
    std::string database_url;
    std::vector<std::string> server_options;
    std::optional<testing::ServerProcess> server;

    explicit Setup(const Options& options)
        : database_url(options.database.empty() ? "sqlite:" + (folder / "bench.db").string()
                                                : options.database),
          server_options{"--database", database_url, "--threads", std::to_string(options.server_threads),
                         "--database-threads", std::to_string(options.database_threads),
                         // The load measures the server, not each user's fair share of it.
                         "--writes-per-minute-per-user", "1000000000", "--costly-reads-per-minute-per-user",
                         "1000000000",
                         // Its players all register from loopback.
                         "--registrations-per-address", "1000000000", "--registrations-per-node",
                         "1000000000"} {
        start();
    }
    ~Setup() {
        // The server goes first, as its data folder lies inside the one removed. The error_code
        // overload reports failure without throwing, which a destructor must not do. A database
        // given by URL is left as it is.
        server.reset();
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    // Called again after a crash, this replaces the old process object and starts on the same data
    // folder and options. Ask port() anew after that instead of keeping the earlier value.
    void start() { server.emplace(folder / "data", server_options); }
    std::uint16_t port() const { return server->port(); }
};

void print_replay(const ReplayReport& replay) {
    std::printf(
        "replay: %lld matches, %lld moves; %lld disagree with their history, %lld lost acknowledged moves, "
        "%lld applied without an answer\n",
        replay.matches, replay.moves, replay.mismatched, replay.lost, replay.unanswered);
}

// The goals of a run: on PostgreSQL moves at 0.8 of its durable-commit ceiling with the half-speed
// p99 within 5 ms; on SQLite, whose single writer is not held to its ceiling, the half-speed p99 within
// 10 ms.
void print_targets(bool postgres, double moves_per_ceiling, double half_speed_p99_ms) {
    auto verdict = [](bool met) { return met ? "met" : "missed"; };
    if (postgres) {
        std::printf("target: moves >= 0.80 x ceiling: %s (%.2f)\n", verdict(moves_per_ceiling >= 0.8),
                    moves_per_ceiling);
    }
    // A p99 of 7 ms thus meets the goal on SQLite and misses it on PostgreSQL.
    const double p99_target_ms = postgres ? 5 : 10;
    std::printf("target: half-speed p99 <= %.0f ms: %s (%.2f ms)\n", p99_target_ms,
                verdict(half_speed_p99_ms <= p99_target_ms), half_speed_p99_ms);
}

void merge(std::map<std::string, Acknowledged>& into, const std::map<std::string, Acknowledged>& from) {
    for (const auto& [id, seen] : from) {
        // into[id] creates a missing entry with 0 moves, so the comparison has to be <= for a
        // match without moves to get its token as well. With 12 moves in into, 15 in from replaces
        // them and 9 does not.
        if (into[id].move_count <= seen.move_count) {
            into[id] = seen;
        }
    }
}

int run_throughput(const Options& options) {
    Setup setup(options);
    // The history goes in before anything is measured, so that the ceiling and both loads meet a
    // database of the same initial size.
    if (options.stored_moves > 0) {
        long long matches = store_finished_matches(setup.database_url, options.stored_moves);
        std::printf("stored beforehand: %lld moves in %lld finished matches\n", options.stored_moves,
                    matches);
    }
    std::vector<Table> tables = make_tables(setup.port(), options.tables);
    // Rounds down: 40000 moves at 64 tables are 625 each, but 1000 moves are 15 each and 960 in
    // all. The rate below therefore uses the moves really played.
    long long per_table = options.moves / options.tables;
    // A URL means PostgreSQL, which has WAL segments to recycle; SQLite has none. This has to come
    // before the first ceiling measurement, which writes to the log too.
    if (!options.database.empty()) {
        recycle_wal_segments(setup.database_url, kWalMegabytes);
    }

    // The disk's pace drifts, so the ceiling is measured right before and right after the full-speed run.
    double ceiling_before = write_ceiling(setup.database_url, options.database_threads, kCeilingWrites);
    LatencyStats full_latencies;
    LoadResult full = run_load(setup.port(), tables, {per_table, 0}, full_latencies);
    double rate = static_cast<double>(full.moves) / full.seconds;
    std::printf(
        "full speed: %lld moves in %.2f s = %.0f moves/s; submit_move p50 %.2f ms, p95 %.2f ms, p99 %.2f ms; "
        "%lld refused\n",
        full.moves, full.seconds, rate, full_latencies.at(0.50), full_latencies.at(0.95),
        full_latencies.at(0.99), full.refused);
    double ceiling_after = write_ceiling(setup.database_url, options.database_threads, kCeilingWrites);
    // With 9000 writes/s before and 11000 after, the ceiling is 10000, and a run at 8500 moves/s
    // has a ratio of 0.85.
    double ceiling = (ceiling_before + ceiling_after) / 2;
    std::printf(
        "database ceiling: %.0f durable single-row write transactions/s with %u connections (%.0f before, "
        "%.0f "
        "after the run); moves/ceiling = %.2f\n",
        ceiling, options.database_threads, ceiling_before, ceiling_after, rate / ceiling);

    LatencyStats half_latencies;
    double paced_rate = options.paced_rate > 0 ? options.paced_rate : rate / 2;
    // Half the moves at half the rate take about as long as the full-speed run. If that reached
    // 8000 moves/s with the defaults, each table now plays 312 moves at 62.5 per second, some 5 s.
    LoadResult half =
        run_load(setup.port(), tables, {per_table / 2, paced_rate / options.tables}, half_latencies);
    std::printf(
        "%s: %lld moves at %.0f moves/s; submit_move p50 %.2f ms, p95 %.2f ms, p99 %.2f ms; "
        "%lld refused\n",
        options.paced_rate > 0 ? "paced" : "half speed", half.moves,
        static_cast<double>(half.moves) / half.seconds, half_latencies.at(0.50), half_latencies.at(0.95),
        half_latencies.at(0.99), half.refused);
    // The latency goal is set for half speed, so a run at a rate of the caller's choice is not
    // judged by it.
    if (options.paced_rate == 0) {
        print_targets(!options.database.empty(), rate / ceiling, half_latencies.at(0.99));
    }

    // Both loads are checked in one replay, after the last of them has ended.
    merge(full.acknowledged, half.acknowledged);
    ReplayReport replay = check_matches(setup.port(), full.acknowledged);
    print_replay(replay);
    return replay.mismatched == 0 && replay.lost == 0 && full.refused == 0 ? 0 : 1;
}

int run_crash(const Options& options) {
    Setup setup(options);
    std::vector<Table> tables = make_tables(setup.port(), options.tables);
    // The load needs a thread of its own so that this one can kill the server under it. The task
    // refers to setup and tables, so the future is declared after them: its destructor waits for
    // the task before they are destroyed.
    std::future<LoadResult> load = std::async(std::launch::async, [&] {
        LatencyStats unused;
        return run_load(setup.port(), tables, {options.moves / options.tables, 0}, unused);
    });
    // Let the load get going, then end the server as a crash would, mid-transaction.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    setup.server->crash();
    // Every table has to be done before the restart below, which replaces the server object and
    // must not give a running load a server to go on with.
    LoadResult cut = load.get();
    long long acknowledged = 0;
    // Each entry holds the move count of a whole match, so three matches at 10, 4 and 0 add up to
    // 14 moves.
    for (const auto& [id, seen] : cut.acknowledged) {
        acknowledged += seen.move_count;
    }
    // A "no" can mean that the load was through before the two seconds were over, as with a small
    // --moves; the kill then met no moves under way.
    std::printf("crash: SIGKILL after %lld acknowledged moves in %zu matches (load saw the server go: %s)\n",
                acknowledged, cut.acknowledged.size(), cut.connection_lost ? "yes" : "no");
    // Starts on the same folder and database, so the check reads what outlasted the kill.
    setup.start();
    ReplayReport replay = check_matches(setup.port(), cut.acknowledged);
    print_replay(replay);
    // Moves applied without an answer do not fail the run: the kill can fall between a move's
    // commit and its answer.
    return replay.mismatched == 0 && replay.lost == 0 ? 0 : 1;
}

}  // namespace
}  // namespace tolvani::bench

// Exits with 0 when the run and its checks succeed or help was asked for, 1 when a check or
// libsodium's start fails, and 2 on an exception.
int main(int argc, char** argv) {
    // libsodium returns 1 if it was initialised before, so only a negative result is a failure.
    if (sodium_init() < 0) {
        return 1;
    }
    // Catching here also guarantees that the stack unwinds, so that Setup's destructor runs and
    // clears its folder after an error.
    try {
        std::optional<tolvani::bench::Options> options = tolvani::bench::parse(argc, argv);
        if (!options) {
            return 0;
        }
        return options->crash ? tolvani::bench::run_crash(*options)
                              : tolvani::bench::run_throughput(*options);
    } catch (const std::exception& error) {
        std::cerr << "tolvani-bench: " << error.what() << "\n";
        return 2;
    }
}
