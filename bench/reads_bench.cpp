// Cheap authenticated reads against the HTTP stack's own ceiling on this machine: `GET /v1/account` and
// `list_matches` of a user with 20 active matches on one tolvani-server (SQLite), beside a bare Boost.Beast
// program that answers a fixed small JSON, each on 4 and 8 network threads in the same run. The target is
// `GET /v1/account` at 0.5 × the ceiling or more.
//   bench_reads [seconds per case (5)] [connections (64)] [load generator threads (6)]
#include <boost/json.hpp>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "bare_http_server.h"
#include "bench_users.h"
#include "core/ids.h"
#include "read_load.h"
#include "testing/http_client.h"
#include "testing/server_process.h"

namespace bj = boost::json;
namespace fs = std::filesystem;
namespace http = boost::beast::http;
using namespace tolvani::bench;
using tolvani::testing::HttpClient;
using tolvani::testing::ServerProcess;

namespace {

constexpr int kMatches = 20;
constexpr double kTarget = 0.5;

struct LoadShape {
    double seconds;
    int connections;
    int threads;
};

std::string load_average() {
    std::ifstream file("/proc/loadavg");
    std::string one, five;
    file >> one >> five;
    return one + " " + five;
}

ReadFigures measure(const char* name, int server_threads, std::uint16_t port, const ReadRequest& request,
                    const LoadShape& load) {
    ReadFigures figures = run_read_load(port, request, load.connections, load.threads, load.seconds);
    std::printf("%-26s %d threads: %9.0f requests/s, %ld failed (load average %s)\n", name, server_threads,
                figures.requests_per_second, figures.failed, load_average().c_str());
    return figures;
}

ReadRequest account_read(std::string authorization) {
    return {.method = http::verb::get,
            .target = "/v1/account",
            .body = "",
            .authorization = std::move(authorization)};
}

ReadRequest list_matches_read(std::string authorization) {
    return {.method = http::verb::post,
            .target = "/v1/rpc/list_matches",
            .body = "{}",
            .authorization = std::move(authorization)};
}

double measure_ceiling(int threads, const LoadShape& load) {
    BareHttpServer bare(threads);
    return measure("bare Boost.Beast", threads, bare.port(), account_read(""), load).requests_per_second;
}

struct ServerFigures {
    double account;
    double list_matches;
};

ServerFigures measure_server(int threads, const LoadShape& load) {
    fs::path folder = fs::temp_directory_path() / ("tolvani-bench-" + tolvani::random_token(8));
    // The per-user shares would stop one user's load long before the node's.
    ServerProcess server(folder, {"--threads", std::to_string(threads), "--requests-in-flight-per-user",
                                  "1000000", "--costly-reads-per-minute-per-user", "1000000000"});
    BenchUser user = sign_up_users(server.port(), 1).front();
    HttpClient client(server.port());
    bj::object solo{{"gameId", "dice"}, {"opponents", bj::array()}};
    for (int i = 0; i < kMatches; ++i) {
        if (!client.rpc(user.token, "create_match", solo).ok()) {
            throw std::runtime_error("create_match failed");
        }
    }
    std::string authorization = tolvani::testing::bearer(user.token);
    ServerFigures figures{};
    figures.account = measure("GET /v1/account", threads, server.port(), account_read(authorization), load)
                          .requests_per_second;
    figures.list_matches =
        measure("list_matches (20 matches)", threads, server.port(), list_matches_read(authorization), load)
            .requests_per_second;
    server.stop();
    fs::remove_all(folder);
    return figures;
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    LoadShape load{.seconds = argc > 1 ? std::stod(argv[1]) : 5.0,
                   .connections = argc > 2 ? std::stoi(argv[2]) : 64,
                   .threads = argc > 3 ? std::stoi(argv[3]) : 6};
    std::printf(
        "%d kept-alive connections on %d load generator threads, %.0f s per case; target: "
        "GET /v1/account >= %.1f x the bare ceiling\n",
        load.connections, load.threads, load.seconds, kTarget);
    bool met = true;
    for (int threads : {4, 8}) {
        // The bare server is forked while this process runs no other thread.
        double ceiling = measure_ceiling(threads, load);
        ServerFigures figures = measure_server(threads, load);
        double ratio = figures.account / ceiling;
        met = met && ratio >= kTarget;
        std::printf("%d threads: GET /v1/account %.2f x the ceiling, list_matches %.2f x: %s\n", threads,
                    ratio, figures.list_matches / ceiling, ratio >= kTarget ? "met" : "NOT met");
    }
    std::printf("target GET /v1/account >= %.1f x the ceiling on 4 and 8 threads: %s\n", kTarget,
                met ? "met" : "NOT met");
    return 0;
}
