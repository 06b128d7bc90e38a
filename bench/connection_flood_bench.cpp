// One client holds idle keep-alive connections against a server with the common open-file limit of
// 1024, while a normal client from another address makes one request every 100 ms on a fresh
// connection.
//   bench_connection_flood [idle connections (2000)] [seconds (20)] [runs (3)]
#include <sys/socket.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/ids.h"
#include "latency_stats.h"
#include "testing/server_process.h"

namespace asio = boost::asio;
namespace fs = std::filesystem;
namespace http = boost::beast::http;
using asio::ip::tcp;
using namespace tolvani::bench;
using tolvani::testing::raise_open_file_limit;
using tolvani::testing::ServerProcess;

namespace {

constexpr long kServerOpenFiles = 1024;
constexpr timeval kAnswerDeadline{2, 0};

// One GET /healthz over `socket`; its status, or none without an answer in time.
std::optional<unsigned> get_health(tcp::socket& socket) {
    // Version 11 is HTTP/1.1, where a connection stays open after the answer unless one side says
    // otherwise. That is what lets an admitted socket go on as an idle one.
    http::request<http::empty_body> request(http::verb::get, "/healthz", 11);
    request.set(http::field::host, "127.0.0.1");
    boost::system::error_code error;
    http::write(socket, request, error);
    boost::beast::flat_buffer buffer;
    http::response<http::string_body> response;
    // A failed write skips the read and keeps its error, so both kinds of failure end in the same
    // empty result.
    if (!error) {
        http::read(socket, buffer, response, error);
    }
    // Any HTTP status is a value here, 503 included; the caller tells them apart.
    return error ? std::nullopt : std::optional<unsigned>(response.result_int());
}

// Opens a blocking connection to the local server from a chosen source address; null when the
// connect fails.
std::unique_ptr<tcp::socket> connect_from(asio::io_context& io, const std::string& from, std::uint16_t port) {
    auto socket = std::make_unique<tcp::socket>(io);
    boost::system::error_code error;
    socket->open(tcp::v4(), error);
    // Port 0 lets the system pick a free port. The source address is what makes the flood and the
    // normal client two different peers on one machine.
    socket->bind(tcp::endpoint(asio::ip::make_address(from), 0), error);
    setsockopt(socket->native_handle(), SOL_SOCKET, SO_RCVTIMEO, &kAnswerDeadline, sizeof kAnswerDeadline);
    socket->connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port), error);
    return error ? nullptr : std::move(socket);
}

// Each run has a fresh server and folder. The flood is complete before the normal client starts,
// and its admitted sockets stay open until that client is done.
void run_once(int run, int idle_connections, int seconds) {
    fs::path folder = fs::temp_directory_path() / ("tolvani-bench-flood-" + tolvani::random_token(8));
    {
        // The inner block ends the server's life before its folder is removed below. 256
        // connections per address are a quarter of the server's 1024 open files.
        ServerProcess server(folder, {"--connections-per-address", "256"}, kServerOpenFiles);
        asio::io_context io;
        // Declared after the context, so that the sockets are destroyed before it.
        std::vector<std::unique_ptr<tcp::socket>> held;
        int admitted = 0;
        int shed = 0;
        int unanswered = 0;
        for (int i = 0; i < idle_connections; ++i) {
            std::unique_ptr<tcp::socket> socket = connect_from(io, "127.0.0.2", server.port());
            std::optional<unsigned> status = socket ? get_health(*socket) : std::nullopt;
            if (status == 200u) {
                ++admitted;
                // Only a socket that got its 200 is held; the others close at the end of their
                // pass.
                held.push_back(std::move(socket));
            } else if (status == 503u) {
                ++shed;
            } else {
                // Also takes failed connects and other statuses, so the three counts add up to
                // idle_connections.
                ++unanswered;
            }
        }
        LatencyStats latency;
        int served = 0;
        int failed = 0;
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < end) {
            auto started = std::chrono::steady_clock::now();
            // The clock is already running, so the latency covers the connect as well as the
            // request. Failed requests add no latency, only to their count.
            std::unique_ptr<tcp::socket> socket = connect_from(io, "127.0.0.1", server.port());
            std::optional<unsigned> status = socket ? get_health(*socket) : std::nullopt;
            if (status == 200u) {
                ++served;
                latency.add(
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
                        .count());
            } else {
                ++failed;
            }
            // Paced from the start of the request: one that took 30 ms is followed by a pause of
            // 70 ms, one over 100 ms by none. In 20 seconds that makes about 200 requests at most.
            std::this_thread::sleep_until(started + std::chrono::milliseconds(100));
        }
        std::printf(
            "run %d: flood of %d from one address: %d admitted, %d answered 503, %d unanswered; "
            "normal client: %d served, %d failed, %s\n",
            run, idle_connections, admitted, shed, unanswered, served, failed, latency.summary().c_str());
    }
    fs::remove_all(folder);
}

}  // namespace

int main(int argc, char** argv) {
    // With 0 idle connections the flood loop does nothing, which gives the normal client's figures
    // alone.
    int idle_connections = argc > 1 ? std::atoi(argv[1]) : 2000;
    int seconds = argc > 2 ? std::atoi(argv[2]) : 20;
    int runs = argc > 3 ? std::atoi(argv[3]) : 3;
    // Raised before the first run, as this process needs an open file for each socket it holds.
    long own_limit = raise_open_file_limit();
    std::printf("server open-file limit %ld, this process %ld\n", kServerOpenFiles, own_limit);
    for (int run = 1; run <= runs; ++run) {
        run_once(run, idle_connections, seconds);
    }
}
