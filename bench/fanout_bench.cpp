// Delivery latency of chat messages: users in pairs, each pair a direct chat, every user writing at a
// steady rate; the latency runs from the write to the other participant's receipt.
//   bench_fanout [nodes (1)] [seconds (10)] [users (1000)] [messages per second in all (1000)]
// With TOLVANI_BENCH_DATABASE set to a PostgreSQL URL the nodes share it; without, one node on SQLite.
// On two nodes each pair has one user on each node.
#include <atomic>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/json.hpp>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench_socket.h"
#include "bench_users.h"
#include "core/ids.h"
#include "latency_stats.h"
#include "testing/server_process.h"

namespace asio = boost::asio;
namespace bj = boost::json;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace tolvani::bench;
using tolvani::testing::raise_open_file_limit;
using tolvani::testing::ServerProcess;

namespace {

constexpr int kClientThreads = 4;

struct Run {
    std::chrono::nanoseconds interval;  // between two messages of one user
    Clock::time_point start;
    int messages_per_user;
    LatencyStats latency;
    std::atomic<int> joined{0};
    std::atomic<int> sent{0};
    std::atomic<int> errors{0};
};

struct Participant {
    BenchUser user;
    std::string partner_id;
    std::uint16_t port = 0;
    asio::any_io_executor strand;
    std::unique_ptr<BenchSocket> socket;
    std::string channel_id;
    BenchSocket::OnText on_text;
};

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

long long now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

void receive(Participant& participant, Run& run, std::string_view text) {
    bj::object envelope = bj::parse(text).as_object();
    std::string_view type = envelope.at("type").as_string();
    if (type == "chat_message") {
        const bj::object& message = envelope.at("message").as_object();
        if (message.at("sender_id").as_string() != participant.user.id) {
            bj::value content = bj::parse(message.at("content").as_string());
            long long sent_ns = std::stoll(std::string(content.at("text").as_string()));
            run.latency.add(static_cast<double>(now_ns() - sent_ns) / 1e6);
        }
    } else if (type == "result" && envelope.at("request_id") == "join") {
        participant.channel_id = std::string(envelope.at("channel_id").as_string());
        ++run.joined;
    } else if (type == "error") {
        if (run.errors++ == 0) {
            std::printf("first error: %s\n", std::string(text).c_str());
        }
    }
}

asio::awaitable<void> take_part(Participant& participant, Run& run) {
    bool connected = co_await participant.socket->connect(participant.port, participant.user.token);
    if (!connected) {
        std::printf("a socket could not connect\n");
        co_return;
    }
    participant.on_text = [&participant, &run](std::string_view text) { receive(participant, run, text); };
    asio::co_spawn(co_await asio::this_coro::executor, participant.socket->read_loop(participant.on_text),
                   asio::detached);
    bj::object join{
        {"request_id", "join"}, {"type", "join_chat"}, {"target_user_id", participant.partner_id}};
    co_await participant.socket->send(bj::serialize(join));
}

asio::awaitable<void> write_messages(Participant& participant, Run& run, std::chrono::nanoseconds offset) {
    asio::steady_timer timer(co_await asio::this_coro::executor);
    for (int i = 0; i < run.messages_per_user; ++i) {
        timer.expires_at(run.start + offset + i * run.interval);
        co_await timer.async_wait(asio::use_awaitable);
        bj::object write{{"request_id", "w"},
                         {"type", "write_chat"},
                         {"channel_id", participant.channel_id},
                         {"content", bj::serialize(bj::object{{"text", std::to_string(now_ns())}})}};
        co_await participant.socket->send(bj::serialize(write));
        ++run.sent;
    }
}

std::vector<std::string> node_options(const std::string& database, const fs::path& secret) {
    std::vector<std::string> options = {"--threads", "4",          "--chat-messages-per-minute",
                                        "100000",    "--database", database};
    if (!database.starts_with("sqlite:")) {
        options.insert(options.end(), {"--database-threads", "8"});
    }
    if (!secret.empty()) {
        options.insert(options.end(), {"--token-secret-file", secret.string()});
    }
    return options;
}

void wait_for(const std::function<bool()>& done, std::chrono::seconds deadline) {
    auto end = Clock::now() + deadline;
    while (!done() && Clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    int nodes = argc > 1 ? std::stoi(argv[1]) : 1;
    int seconds = argc > 2 ? std::stoi(argv[2]) : 10;
    int user_count = argc > 3 ? std::stoi(argv[3]) / 2 * 2 : 1000;
    int rate = argc > 4 ? std::stoi(argv[4]) : 1000;
    const char* database_env = std::getenv("TOLVANI_BENCH_DATABASE");
    std::string database = database_env ? database_env : "";
    if (nodes != 1 && (nodes != 2 || database.empty())) {
        std::fprintf(stderr, "two nodes need TOLVANI_BENCH_DATABASE (a PostgreSQL URL)\n");
        return 2;
    }
    raise_open_file_limit();
    std::printf("%d node(s) on %s: %d users in %d chats, %d messages per second for %d s\n", nodes,
                database.empty() ? "SQLite" : "PostgreSQL", user_count, user_count / 2, rate, seconds);

    fs::path folder = fs::temp_directory_path() / ("tolvani-bench-" + tolvani::random_token(8));
    if (database.empty()) {
        database = "sqlite:" + (folder / "bench.db").string();
    }
    std::vector<std::unique_ptr<ServerProcess>> servers;
    servers.push_back(std::make_unique<ServerProcess>(folder / "node1", node_options(database, {})));
    if (nodes == 2) {
        servers.push_back(std::make_unique<ServerProcess>(
            folder / "node2", node_options(database, folder / "node1" / "token_secret")));
    }
    auto set_up_start = Clock::now();
    // Chats start between friends only.
    std::vector<BenchUser> users = seed_friend_pairs(database, servers.front()->port(), user_count);
    std::printf("set-up: %d users and their friendships stored and signed in in %.1f s\n", user_count,
                seconds_since(set_up_start));

    asio::io_context io;
    Run run{std::chrono::nanoseconds(1'000'000'000LL * user_count / rate), {}, seconds * rate / user_count};
    std::vector<Participant> participants(user_count);
    auto joins_start = Clock::now();
    for (int i = 0; i < user_count; ++i) {
        Participant& participant = participants[i];
        participant.user = users[i];
        participant.partner_id = users[i ^ 1].id;
        participant.port = servers[(i % 2) % nodes]->port();
        participant.strand = asio::make_strand(io);
        participant.socket = std::make_unique<BenchSocket>(participant.strand);
        asio::co_spawn(participant.strand, take_part(participant, run), asio::detached);
    }
    std::vector<std::thread> threads;
    for (int i = 0; i < kClientThreads; ++i) {
        threads.emplace_back([&io] { io.run(); });
    }
    wait_for([&] { return run.joined == user_count; }, std::chrono::seconds(60));
    std::printf("%d of %d users joined their chat in %.1f s\n", run.joined.load(), user_count,
                seconds_since(joins_start));

    run.start = Clock::now() + std::chrono::milliseconds(500);
    for (int i = 0; i < user_count; ++i) {
        auto offset = run.interval * i / user_count;
        asio::co_spawn(participants[i].strand, write_messages(participants[i], run, offset), asio::detached);
    }
    int expected = run.messages_per_user * user_count;
    wait_for([&] { return static_cast<int>(run.latency.count()) >= expected; },
             std::chrono::seconds(seconds + 30));

    std::printf("sent %d, received %zu by the other participant, %d errors\n", run.sent.load(),
                run.latency.count(), run.errors.load());
    std::printf("delivery latency: %s\n", run.latency.summary().c_str());
    for (auto& server : servers) {
        server->stop();
    }
    io.stop();
    for (std::thread& thread : threads) {
        thread.join();
    }
    fs::remove_all(folder);
    return 0;
}
