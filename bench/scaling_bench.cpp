// How throughput grows with nodes on one PostgreSQL: moves/s (dice matches played as fast as answers come)
// and chat messages/s delivered (pairs of users, each writing again once answered), with 1, 2 and 4 nodes,
// per node and in total, beside the database's durable single-row ceiling. The load per node stays the
// same, so a node count that adds less than one node's throughput shows where the curve bends. The target:
// each added node adds at least 0.8 × one node's throughput.
//   TOLVANI_BENCH_DATABASE=postgresql://… bench_scaling [seconds per case (10)] [tables per node (24)]
//       [chats per node (100)] [data file for the plot]
#include <sodium.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "bench_users.h"
#include "chat_throughput.h"
#include "core/ids.h"
#include "load_run.h"
#include "match_tables.h"
#include "testing/server_process.h"
#include "write_ceiling.h"

namespace fs = std::filesystem;
using namespace tolvani::bench;
using tolvani::testing::ServerProcess;

namespace {

constexpr double kTarget = 0.8;
constexpr unsigned kDatabaseThreads = 8;
constexpr long long kCeilingWrites = 10000;
constexpr long long kWarmUpMovesPerTable = 100;

struct Shape {
    double seconds;
    int tables_per_node;
    int chats_per_node;
};

// `nodes` servers on one database, each with a data folder of its own and the first one's token secret.
class Nodes {
  public:
    Nodes(int nodes, const std::string& database) {
        for (int i = 0; i < nodes; ++i) {
            std::vector<std::string> options = {
                "--database", database, "--threads", "2", "--database-threads",
                std::to_string(kDatabaseThreads),
                // The load measures the nodes, not each user's fair share of them.
                "--writes-per-minute-per-user", "1000000000", "--costly-reads-per-minute-per-user",
                "1000000000", "--chat-messages-per-minute", "1000000000", "--registrations-per-address",
                "1000000000", "--registrations-per-node", "1000000000"};
            if (i > 0) {
                options.insert(options.end(),
                               {"--token-secret-file", (folder_ / "node0" / "token_secret").string()});
            }
            servers_.push_back(
                std::make_unique<ServerProcess>(folder_ / ("node" + std::to_string(i)), options));
            ports_.push_back(servers_.back()->port());
        }
    }
    ~Nodes() {
        servers_.clear();
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    const std::vector<std::uint16_t>& ports() const { return ports_; }

  private:
    fs::path folder_ = fs::temp_directory_path() / ("tolvani-bench-" + tolvani::random_token(8));
    std::vector<std::unique_ptr<ServerProcess>> servers_;
    std::vector<std::uint16_t> ports_;
};

// Moves per second of each node, every node's tables played at once, `moves_per_table` at each.
std::vector<double> play(const Nodes& nodes, const std::vector<std::vector<Table>>& tables,
                         long long moves_per_table) {
    std::vector<std::future<LoadResult>> runs;
    for (std::size_t node = 0; node < tables.size(); ++node) {
        runs.push_back(std::async(std::launch::async, [&, node] {
            LatencyStats unused;
            return run_load(nodes.ports()[node], tables[node], {moves_per_table, 0}, unused);
        }));
    }
    std::vector<double> rates;
    for (auto& run : runs) {
        LoadResult result = run.get();
        rates.push_back(static_cast<double>(result.moves) / result.seconds);
    }
    return rates;
}

// A short run first sets how many moves per table take about `seconds` at this node count.
std::vector<double> measure_moves(const Nodes& nodes, const Shape& shape) {
    std::vector<std::vector<Table>> tables;
    for (std::uint16_t port : nodes.ports()) {
        tables.push_back(make_tables(port, shape.tables_per_node));
    }
    std::vector<double> warm_up = play(nodes, tables, kWarmUpMovesPerTable);
    double per_table = warm_up.front() / shape.tables_per_node;
    return play(nodes, tables, static_cast<long long>(per_table * shape.seconds) + 1);
}

double sum(const std::vector<double>& values) {
    double total = 0;
    for (double value : values) {
        total += value;
    }
    return total;
}

std::string per_node(const std::vector<double>& values) {
    std::string text;
    for (double value : values) {
        text += (text.empty() ? "" : " / ") + std::to_string(static_cast<long>(value));
    }
    return text;
}

std::string load_average() {
    std::ifstream file("/proc/loadavg");
    std::string one, five;
    file >> one >> five;
    return one + " " + five;
}

// Whether each added node added at least the target share of one node's throughput.
bool scales(const std::vector<int>& counts, const std::vector<double>& totals) {
    bool met = true;
    for (std::size_t i = 1; i < counts.size(); ++i) {
        double added_per_node = (totals[i] - totals[i - 1]) / (counts[i] - counts[i - 1]);
        met = met && added_per_node >= kTarget * totals[0];
    }
    return met;
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const char* database = std::getenv("TOLVANI_BENCH_DATABASE");
    if (!database || sodium_init() < 0) {
        std::fprintf(stderr, "bench_scaling needs TOLVANI_BENCH_DATABASE (a PostgreSQL URL)\n");
        return 2;
    }
    Shape shape{.seconds = argc > 1 ? std::stod(argv[1]) : 10.0,
                .tables_per_node = argc > 2 ? std::stoi(argv[2]) : 24,
                .chats_per_node = argc > 3 ? std::stoi(argv[3]) : 100};
    std::ofstream plot_data(argc > 4 ? argv[4] : "/dev/null");
    plot_data << "# nodes moves/s chat-messages/s\n";
    tolvani::testing::raise_open_file_limit();
    std::printf(
        "per node: 2 network threads, %u database connections, %d tables, %d chats; %.0f s per case; "
        "target: each added node adds >= %.1f x one node's throughput\n",
        kDatabaseThreads, shape.tables_per_node, shape.chats_per_node, shape.seconds, kTarget);
    std::printf("database ceiling: %.0f durable single-row transactions/s with %u connections\n",
                write_ceiling(database, kDatabaseThreads, kCeilingWrites), kDatabaseThreads);

    std::vector<int> counts = {1, 2, 4};
    std::vector<double> move_totals, chat_totals;
    for (int count : counts) {
        Nodes nodes(count, database);
        std::vector<double> moves = measure_moves(nodes, shape);
        std::vector<BenchUser> users =
            seed_friend_pairs(database, nodes.ports().front(), 2 * shape.chats_per_node * count);
        ChatThroughput chat = run_chat_throughput(nodes.ports(), users, shape.seconds);
        move_totals.push_back(sum(moves));
        chat_totals.push_back(sum(chat.delivered_per_second));
        std::printf(
            "%d node(s): moves %.0f/s (per node %s); chat messages delivered %.0f/s (per node %s), %ld "
            "errors (load average %s)\n",
            count, move_totals.back(), per_node(moves).c_str(), chat_totals.back(),
            per_node(chat.delivered_per_second).c_str(), chat.errors, load_average().c_str());
        plot_data << count << " " << move_totals.back() << " " << chat_totals.back() << "\n";
    }
    bool met = scales(counts, move_totals) && scales(counts, chat_totals);
    std::printf("target each added node >= %.1f x one node (moves and chat): %s\n", kTarget,
                met ? "met" : "NOT met");
    return 0;
}
