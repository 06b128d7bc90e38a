// How many authenticated idle sockets one node holds, and its resident memory per socket.
//   bench_connections [sockets (20000)] [users (1000)]
// Sockets are spread over the users (a user may hold several); all show the online status.
#include <atomic>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/strand.hpp>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench_socket.h"
#include "bench_users.h"
#include "core/ids.h"
#include "testing/server_process.h"

namespace asio = boost::asio;
namespace fs = std::filesystem;
using namespace tolvani::bench;
using tolvani::testing::raise_open_file_limit;
using tolvani::testing::ServerProcess;

namespace {

// Each opener coroutine awaits one connect at a time, so this also caps the handshakes under way
// at once.
constexpr int kOpeningAtOnce = 200;
constexpr int kClientThreads = 4;

// Shared by the openers on all client threads. The counters are atomic for that reason; the
// sockets vector is filled before the threads start and keeps its size afterwards. It only refers
// to the users, which must outlive it.
struct Load {
    std::uint16_t port;
    const std::vector<BenchUser>& users;
    int target;
    std::vector<std::unique_ptr<BenchSocket>> sockets{};
    std::atomic<int> next{0};
    std::atomic<int> connected{0};
    std::atomic<int> failed{0};
    BenchSocket::OnText ignore = [](std::string_view) {};
};

asio::awaitable<void> open_sockets(Load& load) {
    // Taking the number and advancing the counter is one atomic step, so no two openers get the
    // same socket.
    for (int index = load.next++; index < load.target; index = load.next++) {
        BenchSocket& socket = *load.sockets[index];
        // Wraps around the users: with 1000 of them, sockets 0, 1000 and 2000 all sign in as user
        // 0.
        bool connected = co_await socket.connect(load.port, load.users[index % load.users.size()].token);
        if (!connected) {
            ++load.failed;
            continue;
        }
        ++load.connected;
        // Detached, so the opener goes on to its next socket while this one keeps reading.
        asio::co_spawn(co_await asio::this_coro::executor, socket.read_loop(load.ignore), asio::detached);
    }
}

// Waits until the server's resident memory stops growing, and gives it.
long settled_resident_kib(const ServerProcess& server) {
    long previous = server.resident_kib();
    for (int i = 0; i < 30; ++i) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        long now = server.resident_kib();
        // Settled means growth below half a percent in a second, for example under 1000 KiB at
        // 200000 KiB. A shrinking size counts too.
        if (now - previous < previous / 200) {
            return now;
        }
        previous = now;
    }
    // Still growing after 30 rounds: the last reading has to do.
    return previous;
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    int wanted = argc > 1 ? std::stoi(argv[1]) : 20000;
    int user_count = argc > 2 ? std::stoi(argv[2]) : 1000;
    long file_limit = raise_open_file_limit();
    // The server and this process each need one descriptor per socket, and a few more.
    int target = static_cast<int>(std::min<long>(wanted, file_limit - 100));
    std::printf("open-file limit %ld: aiming at %d sockets (%d asked)\n", file_limit, target, wanted);

    fs::path folder = fs::temp_directory_path() / ("tolvani-bench-" + tolvani::random_token(8));
    {
        // Every user registers from loopback.
        ServerProcess server(
            folder, {"--threads", "4", "--sockets-per-user", "1000", "--registrations-per-address", "1000000",
                     "--registrations-per-node", "1000000"});
        std::vector<BenchUser> users = sign_up_users(server.port(), user_count);
        // Taken after the sign-ups, so that the users' own memory is not charged to the sockets.
        long before = settled_resident_kib(server);

        asio::io_context io;
        Load load{server.port(), users, target};
        for (int i = 0; i < target; ++i) {
            load.sockets.push_back(std::make_unique<BenchSocket>(asio::make_strand(io)));
        }
        auto started = std::chrono::steady_clock::now();
        // This only queues the openers; they first run when the client threads call run(). With
        // fewer than 200 sockets the surplus openers find no number left and end.
        for (int i = 0; i < kOpeningAtOnce; ++i) {
            asio::co_spawn(asio::make_strand(io), open_sockets(load), asio::detached);
        }
        // Started after the openers are queued, because run() returns at once when the context has
        // no work.
        std::vector<std::thread> threads;
        for (int i = 0; i < kClientThreads; ++i) {
            threads.emplace_back([&io] { io.run(); });
        }
        // A finished connect adds to one of the two counters, so failures end the wait as well.
        while (load.connected + load.failed < target) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        long after = settled_resident_kib(server);

        std::printf("sockets held: %d of %d (%d failed), opened in %.1f s\n", load.connected.load(), target,
                    load.failed.load(), seconds);
        std::printf("server resident memory: %ld KiB idle, %ld KiB with the sockets\n", before, after);
        // The factor 1.024 turns KiB into KB of 1000 bytes: 400000 KiB more over 20000 sockets
        // gives 20.5 KB. Without a connected socket it prints 0.
        std::printf("memory per socket: %.1f KB\n",
                    load.connected ? 1.024 * static_cast<double>(after - before) / load.connected : 0.0);
        server.stop();
        io.stop();
        // The threads must be joined before the context and the load they use go out of scope.
        for (std::thread& thread : threads) {
            thread.join();
        }
    }
    // Removed only after the block above has destroyed the server that works in this folder.
    fs::remove_all(folder);
    return 0;
}
