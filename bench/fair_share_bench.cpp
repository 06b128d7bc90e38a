// Another user's latency while one account floods the server, with the per-user limits on and off.
//   bench_fair_share [flood connections (512)] [seconds per phase (5)]
// Floods: GET /v1/users with 100 unknown ids on every connection, then PUT /v1/account on 64; the
// other user meanwhile sends GET /v1/account or PUT /v1/account one after another.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench_users.h"
#include "core/ids.h"
#include "latency_stats.h"
#include "testing/http_client.h"
#include "testing/server_process.h"

namespace fs = std::filesystem;
namespace http = boost::beast::http;
using namespace tolvani::bench;
using tolvani::testing::raise_open_file_limit;
using tolvani::testing::ServerProcess;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kWriteFloodConnections = 64;
// The measuring user's writes stay within its own allowance (300 a minute by default): each write
// phase has a user of its own and at most this many writes.
constexpr int kMeasuredWrites = 250;

struct Call {
    http::verb method;
    std::string target;
    std::string body;
};

std::string unknown_ids_query() {
    std::string query = "/v1/users?ids=" + tolvani::random_uuid();
    for (int i = 1; i < 100; ++i) {
        query += "&ids=" + tolvani::random_uuid();
    }
    return query;
}

// The other user's calls for `duration`: one after another, or, with `most`, that many spread evenly
// over it (so that a flood around them lasts the whole phase).
std::string measure(std::uint16_t port, const BenchUser& user, const Call& call,
                    std::chrono::seconds duration, std::optional<int> most = std::nullopt) {
    tolvani::testing::HttpClient client(port, tolvani::testing::HttpClient::Connection::kKeptAlive);
    LatencyStats stats;
    auto start = Clock::now();
    auto end = start + duration;
    for (int calls = 0; Clock::now() < end && (!most || calls < *most); ++calls) {
        if (most) {
            std::this_thread::sleep_until(start + duration * calls / *most);
        }
        auto started = Clock::now();
        client.try_send(call.method, call.target, call.body, "Bearer " + user.token);
        stats.add(std::chrono::duration<double, std::milli>(Clock::now() - started).count());
    }
    return stats.summary();
}

// The flooder's connections, each sending `call` as fast as it is answered until `stop`.
class Flood {
  public:
    Flood(std::uint16_t port, const BenchUser& user, Call call, int connections) {
        for (int i = 0; i < connections; ++i) {
            threads_.emplace_back([this, port, &user, call] {
                tolvani::testing::HttpClient client(port,
                                                    tolvani::testing::HttpClient::Connection::kKeptAlive);
                while (!stop_) {
                    auto answer =
                        client.try_send(call.method, call.target, call.body, "Bearer " + user.token);
                    ++(answer ? (answer->status == 200 ? ok_ : refused_) : lost_);
                }
            });
        }
    }

    ~Flood() {
        stop_ = true;
        for (std::thread& thread : threads_) {
            thread.join();
        }
    }

    std::string counts() const {
        return std::to_string(ok_) + " answered 200, " + std::to_string(refused_) + " refused, " +
               std::to_string(lost_) + " without answer";
    }

  private:
    std::atomic<bool> stop_{false};
    std::atomic<long> ok_{0};
    std::atomic<long> refused_{0};
    std::atomic<long> lost_{0};
    std::vector<std::thread> threads_;
};

void run(const char* label, const std::vector<std::string>& limits, int connections,
         std::chrono::seconds phase) {
    fs::path folder = fs::temp_directory_path() / ("tolvani-bench-" + tolvani::random_token(8));
    {
        ServerProcess server(folder, limits);
        std::vector<BenchUser> users = sign_up_users(server.port(), 4);
        const BenchUser& flooder = users[0];
        const BenchUser& other = users[1];
        const BenchUser& writer_alone = users[2];
        const BenchUser& writer_in_flood = users[3];
        Call read{http::verb::get, "/v1/account", ""};
        Call write{http::verb::put, "/v1/account", R"({"display_name":"Anna"})"};
        Call lookup{http::verb::get, unknown_ids_query(), ""};
        Call rename{http::verb::put, "/v1/account", R"({"display_name":"Flut"})"};

        std::printf("== %s\n", label);
        std::printf("  GET /v1/account alone:         %s\n",
                    measure(server.port(), other, read, phase).c_str());
        {
            Flood flood(server.port(), flooder, lookup, connections);
            std::printf("  GET /v1/account under flood:   %s\n",
                        measure(server.port(), other, read, phase).c_str());
            std::printf("    flood of GET /v1/users on %d connections: %s\n", connections,
                        flood.counts().c_str());
        }
        std::printf("  PUT /v1/account alone:         %s\n",
                    measure(server.port(), writer_alone, write, phase, kMeasuredWrites).c_str());
        {
            Flood flood(server.port(), flooder, rename, kWriteFloodConnections);
            std::printf("  PUT /v1/account under flood:   %s\n",
                        measure(server.port(), writer_in_flood, write, phase, kMeasuredWrites).c_str());
            std::printf("    flood of PUT /v1/account on %d connections: %s\n", kWriteFloodConnections,
                        flood.counts().c_str());
        }
    }
    fs::remove_all(folder);
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    int connections = argc > 1 ? std::stoi(argv[1]) : 512;
    std::chrono::seconds phase(argc > 2 ? std::stoi(argv[2]) : 5);
    raise_open_file_limit();
    run("per-user limits at their defaults", {}, connections, phase);
    run("per-user limits lifted",
        {"--requests-in-flight-per-user", "1000000", "--writes-per-minute-per-user", "1000000",
         "--costly-reads-per-minute-per-user", "1000000"},
        connections, phase);
}
