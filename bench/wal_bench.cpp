// Size of SQLite's write-ahead log under one user's account updates on many connections, with a
// sample every 100 ms, and after the load stops.
//   bench_wal [seconds (60)] [connections (32)] [runs (3)]
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench_users.h"
#include "core/ids.h"
#include "testing/http_client.h"
#include "testing/server_process.h"

namespace fs = std::filesystem;
namespace http = boost::beast::http;
using namespace tolvani::bench;
using tolvani::testing::raise_open_file_limit;
using tolvani::testing::ServerProcess;

namespace {

constexpr auto kSampleInterval = std::chrono::milliseconds(100);
constexpr auto kSettleDeadline = std::chrono::seconds(10);

double mib(std::uintmax_t bytes) {
    return static_cast<double>(bytes) / (1024.0 * 1024.0);
}

std::uintmax_t size_or_zero(const fs::path& file) {
    std::error_code missing;
    std::uintmax_t bytes = fs::file_size(file, missing);
    return missing ? 0 : bytes;
}

void run_once(int run, int seconds, int connections) {
    fs::path folder = fs::temp_directory_path() / ("tolvani-bench-wal-" + tolvani::random_token(8));
    {
        // Without the per-user allowances: the log is measured under the whole load one user could
        // make before they existed.
        ServerProcess server(
            folder, {"--requests-in-flight-per-user", "1000000", "--writes-per-minute-per-user", "1000000"});
        fs::path log = folder / "tolvani.db-wal";
        std::string token = "Bearer " + sign_up_users(server.port(), 1).front().token;

        std::atomic<bool> running{true};
        std::atomic<long> writes{0};
        std::atomic<long> failures{0};
        std::vector<std::thread> writers;
        for (int i = 0; i < connections; ++i) {
            writers.emplace_back([&, i] {
                tolvani::testing::HttpClient client(server.port(),
                                                    tolvani::testing::HttpClient::Connection::kKeptAlive);
                for (long n = 0; running; ++n) {
                    std::string body =
                        R"({"display_name":"Name )" + std::to_string(i) + "-" + std::to_string(n) + R"("})";
                    auto answer = client.try_send(http::verb::put, "/v1/account", body, token);
                    (answer && answer->status == 200 ? writes : failures)++;
                }
            });
        }
        std::uintmax_t largest = 0;
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < end) {
            largest = std::max(largest, size_or_zero(log));
            std::this_thread::sleep_for(kSampleInterval);
        }
        running = false;
        for (std::thread& writer : writers) {
            writer.join();
        }
        std::uintmax_t at_stop = size_or_zero(log);
        auto settle_end = std::chrono::steady_clock::now() + kSettleDeadline;
        auto stopped = std::chrono::steady_clock::now();
        while (size_or_zero(log) > 0 && std::chrono::steady_clock::now() < settle_end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        double settle_ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - stopped).count();
        std::printf(
            "run %d: %ld updates (%.0f/s, %ld failed); log largest %.1f MiB, %.1f MiB at the stop, "
            "%.1f MiB %.0f ms later; database %.2f MiB\n",
            run, writes.load(), static_cast<double>(writes) / seconds, failures.load(), mib(largest),
            mib(at_stop), mib(size_or_zero(log)), settle_ms, mib(size_or_zero(folder / "tolvani.db")));
    }
    fs::remove_all(folder);
}

}  // namespace

int main(int argc, char** argv) {
    int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
    int connections = argc > 2 ? std::atoi(argv[2]) : 32;
    int runs = argc > 3 ? std::atoi(argv[3]) : 3;
    std::printf("one user, %d connections of PUT /v1/account for %d s, SQLite\n", connections, seconds);
    for (int run = 1; run <= runs; ++run) {
        run_once(run, seconds, connections);
    }
}
