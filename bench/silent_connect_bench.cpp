// An outsider opens TCP connections from one address and never sends a byte, keeping a number of them
// open and replacing the oldest, against a server with an open-file limit of 512 and the default 256
// connections an address; meanwhile an honest client from another address makes one request every 100 ms on a
// fresh connection. Plain HTTP and TLS, each first without the attack, then during it. Every run prints its
// figures.
//   bench_silent_connect [connections held (1900)] [seconds per phase (10)] [runs (3)]
#include <sys/socket.h>

#include <atomic>
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "core/ids.h"
#include "latency_stats.h"
#include "testing/server_process.h"
#include "testing/test_certificates.h"

namespace asio = boost::asio;
namespace ssl = asio::ssl;
namespace fs = std::filesystem;
namespace http = boost::beast::http;
using asio::ip::tcp;
using namespace tolvani::bench;
using tolvani::testing::CertificateFiles;
using tolvani::testing::raise_open_file_limit;
using tolvani::testing::ServerProcess;
using tolvani::testing::TestAuthority;

namespace {

constexpr long kServerOpenFiles = 512;
constexpr timeval kAnswerDeadline{2, 0};
constexpr auto kHonestInterval = std::chrono::milliseconds(100);
// The outsider's pace: about a thousand new connections a second.
constexpr auto kConnectPause = std::chrono::milliseconds(1);

std::unique_ptr<tcp::socket> connect_from(asio::io_context& io, const std::string& from, std::uint16_t port) {
    auto socket = std::make_unique<tcp::socket>(io);
    boost::system::error_code error;
    socket->open(tcp::v4(), error);
    // Closed with a reset, so that the outsider's closes leave no ports waiting.
    socket->set_option(asio::socket_base::linger(true, 0), error);
    socket->bind(tcp::endpoint(asio::ip::make_address(from), 0), error);
    if (error) {
        return nullptr;  // never from another address than the one named
    }
    setsockopt(socket->native_handle(), SOL_SOCKET, SO_RCVTIMEO, &kAnswerDeadline, sizeof kAnswerDeadline);
    setsockopt(socket->native_handle(), SOL_SOCKET, SO_SNDTIMEO, &kAnswerDeadline, sizeof kAnswerDeadline);
    socket->connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port), error);
    return error ? nullptr : std::move(socket);
}

template <class Stream>
bool get_health(Stream& stream) {
    http::request<http::empty_body> request(http::verb::get, "/healthz", 11);
    request.set(http::field::host, "localhost");
    boost::system::error_code error;
    http::write(stream, request, error);
    boost::beast::flat_buffer buffer;
    http::response<http::string_body> response;
    if (!error) {
        http::read(stream, buffer, response, error);
    }
    return !error && response.result_int() == 200;
}

// One honest request on a fresh connection, TLS when `tls` is given.
bool honest_request(asio::io_context& io, std::uint16_t port, ssl::context* tls) {
    std::unique_ptr<tcp::socket> socket = connect_from(io, "127.0.0.1", port);
    if (!socket) {
        return false;
    }
    if (!tls) {
        return get_health(*socket);
    }
    ssl::stream<tcp::socket&> stream(*socket, *tls);
    SSL_set_tlsext_host_name(stream.native_handle(), "localhost");
    stream.set_verify_callback(ssl::host_name_verification("localhost"));
    boost::system::error_code error;
    stream.handshake(ssl::stream_base::client, error);
    return !error && get_health(stream);
}

std::size_t open_descriptors(pid_t pid) {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry :
         fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd")) {
        ++count;
    }
    return count;
}

// Holds `held` silent connections from 127.0.0.2, replacing the oldest, until `stop`.
void attack(std::uint16_t port, int held, const std::atomic<bool>& stop) {
    asio::io_context io;
    std::deque<std::unique_ptr<tcp::socket>> sockets;
    while (!stop) {
        if (std::unique_ptr<tcp::socket> socket = connect_from(io, "127.0.0.2", port)) {
            sockets.push_back(std::move(socket));
        }
        if (static_cast<int>(sockets.size()) > held) {
            sockets.pop_front();
        }
        std::this_thread::sleep_for(kConnectPause);
    }
}

struct Phase {
    LatencyStats latency;
    int failed = 0;
    std::size_t most_descriptors = 0;
};

void measure(const ServerProcess& server, ssl::context* tls, int seconds, Phase& phase) {
    asio::io_context io;
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
        auto started = std::chrono::steady_clock::now();
        if (honest_request(io, server.port(), tls)) {
            phase.latency.add(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
                    .count());
        } else {
            ++phase.failed;
        }
        phase.most_descriptors = std::max(phase.most_descriptors, open_descriptors(server.pid()));
        std::this_thread::sleep_until(started + kHonestInterval);
    }
}

void report(int run, const char* kind, const char* when, const Phase& phase) {
    std::printf("run %d %-5s %-14s honest client: %s, %d failed; server descriptors at most %zu of %ld\n",
                run, kind, when, phase.latency.summary().c_str(), phase.failed, phase.most_descriptors,
                kServerOpenFiles);
}

void run_once(int run, bool tls, int held, int seconds) {
    fs::path folder = fs::temp_directory_path() / ("tolvani-bench-silent-" + tolvani::random_token(8));
    fs::create_directories(folder);
    std::vector<std::string> options = {"--connections-per-address", "256"};
    std::optional<ssl::context> client_tls;
    TestAuthority authority;
    if (tls) {
        CertificateFiles files{folder / "server.pem", folder / "server.key"};
        authority.issue("localhost", files);
        authority.write_certificate(folder / "authority.pem");
        options.insert(options.end(),
                       {"--tls-cert", files.certificate.string(), "--tls-key", files.key.string()});
        client_tls.emplace(ssl::context::tls_client);
        client_tls->load_verify_file((folder / "authority.pem").string());
        client_tls->set_verify_mode(ssl::verify_peer);
    }
    {
        ServerProcess server(folder / "data", options, kServerOpenFiles);
        ssl::context* context = client_tls ? &*client_tls : nullptr;
        Phase quiet;
        measure(server, context, seconds, quiet);
        report(run, tls ? "TLS" : "plain", "without attack", quiet);
        std::atomic<bool> stop = false;
        std::thread attacker(attack, server.port(), held, std::cref(stop));
        Phase attacked;
        measure(server, context, seconds, attacked);
        report(run, tls ? "TLS" : "plain", "during attack", attacked);
        stop = true;
        attacker.join();
    }
    fs::remove_all(folder);
}

}  // namespace

int main(int argc, char** argv) {
    int held = argc > 1 ? std::atoi(argv[1]) : 1900;
    int seconds = argc > 2 ? std::atoi(argv[2]) : 10;
    int runs = argc > 3 ? std::atoi(argv[3]) : 3;
    long own_limit = raise_open_file_limit();
    std::printf("server open-file limit %ld, this process %ld; %d silent connections held\n",
                kServerOpenFiles, own_limit, held);
    for (bool tls : {false, true}) {
        for (int run = 1; run <= runs; ++run) {
            run_once(run, tls, held, seconds);
        }
    }
}
