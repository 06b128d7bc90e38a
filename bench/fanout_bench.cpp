// Delivery latency of chat messages: users in pairs, each pair a direct chat, every user writing at a
// steady rate; the latency runs from the write to the other participant's receipt.
//   bench_fanout [--crash] [nodes (1)] [seconds (10)] [users (1000)] [messages per second in all (1000)]
// With TOLVANI_BENCH_DATABASE set to a PostgreSQL URL the nodes share it; without, one node on SQLite.
// On two nodes each pair has one user on each node. With --crash every node is killed (SIGKILL) halfway
// through the load and started again on the same data, and every message whose write was answered must
// be in its chat's history.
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
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench_socket.h"
#include "bench_users.h"
#include "core/ids.h"
#include "core/timestamp.h"
#include "flush_probe.h"
#include "latency_stats.h"
#include "testing/http_client.h"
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
// The most messages one history read gives; a crash run keeps each chat below it.
constexpr int kHistoryLimit = 100;

// Deliveries slower than this count as a stall, and are listed with their time of day.
constexpr double kStallMs = 50;
constexpr auto kStallWindow = std::chrono::milliseconds(100);

long long now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// The slowest delivery of each stretch of writing, to line stalls up with the server's and the
// database's logs.
class Stalls {
  public:
    void add(long long sent_ns, double milliseconds) {
        std::lock_guard lock(mutex_);
        double& slowest = slowest_[sent_ns / std::chrono::nanoseconds(kStallWindow).count()];
        slowest = std::max(slowest, milliseconds);
    }

    std::string summary() const {
        std::lock_guard lock(mutex_);
        std::string text;
        for (const auto& [window, slowest] : slowest_) {
            if (slowest > kStallMs) {
                text += " " + time_of_day(window) + " " + std::to_string(static_cast<int>(slowest)) + " ms;";
            }
        }
        return text.empty() ? " none" : text;
    }

  private:
    // The window's start as UTC time of day, to the millisecond ("12:34:56.789").
    static std::string time_of_day(long long window) {
        long long ago_ns = now_ns() - window * std::chrono::nanoseconds(kStallWindow).count();
        std::string at = tolvani::iso8601_utc(tolvani::unix_micros() - ago_ns / 1000);
        return at.substr(at.find('T') + 1, 12);
    }

    mutable std::mutex mutex_;
    std::map<long long, double> slowest_;
};

struct Run {
    std::chrono::nanoseconds interval;  // between two messages of one user
    Clock::time_point start;
    int messages_per_user;
    LatencyStats latency;
    LatencyStats answer_latency{};  // from the write to its answer to the writer
    Stalls stalls{};
    std::atomic<int> joined{0};
    std::atomic<int> sent{0};
    std::atomic<int> errors{0};
};

struct Participant {
    BenchUser user;
    std::vector<std::string> acknowledged;  // ids of the messages the server answered as written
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

void receive(Participant& participant, Run& run, std::string_view text) {
    bj::object envelope = bj::parse(text).as_object();
    std::string_view type = envelope.at("type").as_string();
    if (type == "chat_message") {
        const bj::object& message = envelope.at("message").as_object();
        if (message.at("sender_id").as_string() != participant.user.id) {
            bj::value content = bj::parse(message.at("content").as_string());
            long long sent_ns = std::stoll(std::string(content.at("text").as_string()));
            double milliseconds = static_cast<double>(now_ns() - sent_ns) / 1e6;
            run.latency.add(milliseconds);
            run.stalls.add(sent_ns, milliseconds);
        }
    } else if (type == "result" && envelope.at("request_id") == "join") {
        participant.channel_id = std::string(envelope.at("channel_id").as_string());
        ++run.joined;
    } else if (type == "result") {
        // The write's request id is its time of sending.
        long long sent_ns = std::stoll(std::string(envelope.at("request_id").as_string()));
        run.answer_latency.add(static_cast<double>(now_ns() - sent_ns) / 1e6);
        participant.acknowledged.emplace_back(envelope.at("message_id").as_string());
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
        std::string sent_ns = std::to_string(now_ns());
        bj::object write{{"request_id", sent_ns},
                         {"type", "write_chat"},
                         {"channel_id", participant.channel_id},
                         {"content", bj::serialize(bj::object{{"text", sent_ns}})}};
        if (!co_await participant.socket->send(bj::serialize(write))) {
            co_return;
        }
        ++run.sent;
    }
}

std::vector<std::string> node_options(const std::string& database, const fs::path& secret) {
    std::vector<std::string> options = {"--database", database, "--threads", "4"};
    options.insert(options.end(), {"--chat-messages-per-minute", "100000"});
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

// The nodes of one run, each with a data folder of its own, on one database.
class Cluster {
  public:
    Cluster(int nodes, std::string database) : database_(std::move(database)) {
        if (database_.empty()) {
            database_ = "sqlite:" + (folder_ / "bench.db").string();
        }
        servers_.resize(nodes);
        start();
    }
    ~Cluster() {
        servers_.clear();
        fs::remove_all(folder_);
    }

    const std::string& database() const { return database_; }
    const fs::path& folder() const { return folder_; }
    std::uint16_t port(int node) const { return servers_[node]->port(); }
    int nodes() const { return static_cast<int>(servers_.size()); }

    // Starts every node, on the data the last ones left. Further nodes share the first one's token secret.
    void start() {
        for (std::size_t i = 0; i < servers_.size(); ++i) {
            fs::path secret = i == 0 ? fs::path() : folder_ / "node1" / "token_secret";
            servers_[i] = std::make_unique<ServerProcess>(folder_ / ("node" + std::to_string(i + 1)),
                                                          node_options(database_, secret));
        }
    }
    void crash() {
        for (auto& server : servers_) {
            server->crash();
        }
    }

  private:
    fs::path folder_ = fs::temp_directory_path() / ("tolvani-bench-" + tolvani::random_token(8));
    std::string database_;
    std::vector<std::unique_ptr<ServerProcess>> servers_;
};

// Users connected and joined to their chats, writing on client threads of their own.
class Load {
  public:
    Load(const Cluster& cluster, const std::vector<BenchUser>& users, int seconds, int rate)
        : run_{std::chrono::nanoseconds(1'000'000'000LL * static_cast<long long>(users.size()) / rate),
               {},
               seconds * rate / static_cast<int>(users.size()),
               {}},
          participants_(users.size()) {
        for (std::size_t i = 0; i < users.size(); ++i) {
            Participant& participant = participants_[i];
            participant.user = users[i];
            participant.partner_id = users[i ^ 1].id;
            participant.port = cluster.port(static_cast<int>(i % 2) % cluster.nodes());
            participant.strand = asio::make_strand(io_);
            participant.socket = std::make_unique<BenchSocket>(participant.strand);
            asio::co_spawn(participant.strand, take_part(participant, run_), asio::detached);
        }
        for (int i = 0; i < kClientThreads; ++i) {
            threads_.emplace_back([this] { io_.run(); });
        }
    }
    ~Load() { stop(); }

    Run& run() { return run_; }
    int users() const { return static_cast<int>(participants_.size()); }
    int expected() const { return run_.messages_per_user * users(); }
    const std::vector<Participant>& participants() const { return participants_; }

    void write() {
        run_.start = Clock::now() + std::chrono::milliseconds(500);
        for (Participant& participant : participants_) {
            auto offset = run_.interval * (&participant - participants_.data()) / users();
            asio::co_spawn(participant.strand, write_messages(participant, run_, offset), asio::detached);
        }
    }
    // Ends the clients; their figures stay.
    void stop() {
        io_.stop();
        for (std::thread& thread : threads_) {
            thread.join();
        }
        threads_.clear();
    }

  private:
    asio::io_context io_;
    Run run_;
    std::vector<Participant> participants_;
    std::vector<std::thread> threads_;
};

struct CrashCheck {
    long long acknowledged = 0;
    long long lost = 0;        // acknowledged but not stored
    long long unanswered = 0;  // stored without an answer to the writer (a crash in flight)
};

// Reads every chat's history from the restarted server and looks for each acknowledged message.
CrashCheck check_stored(std::uint16_t port, const std::vector<Participant>& participants) {
    tolvani::testing::HttpClient client(port, tolvani::testing::HttpClient::Connection::kKeptAlive);
    CrashCheck check;
    for (std::size_t i = 0; i + 1 < participants.size(); i += 2) {
        const Participant& first = participants[i];
        auto answer =
            client.get("/v1/chats/" + first.channel_id + "/messages?limit=" + std::to_string(kHistoryLimit),
                       first.user.token);
        if (answer.status != 200) {
            throw std::runtime_error("history read failed: " + answer.body);
        }
        std::set<std::string> stored;
        for (const bj::value& message : answer.json.at("messages").as_array()) {
            stored.emplace(message.at("message_id").as_string());
        }
        long long acknowledged_and_stored = 0;
        for (const Participant* writer : {&first, &participants[i + 1]}) {
            for (const std::string& id : writer->acknowledged) {
                bool kept = stored.contains(id);
                acknowledged_and_stored += kept ? 1 : 0;
                check.lost += kept ? 0 : 1;
            }
            check.acknowledged += static_cast<long long>(writer->acknowledged.size());
        }
        check.unanswered += static_cast<long long>(stored.size()) - acknowledged_and_stored;
    }
    return check;
}

// The delivery tail kept at 10,000 users: one SQLite node, or two PostgreSQL nodes.
void print_target(int nodes, int user_count, double p99_ms) {
    if (user_count < 10000) {
        return;
    }
    const double target_ms = nodes == 1 ? 15 : 30;
    std::printf("target: delivery p99 <= %.0f ms with %d node(s): %s\n", target_ms, nodes,
                p99_ms <= target_ms ? "met" : "missed");
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::vector<std::string> args(argv + 1, argv + argc);
    bool crash = !args.empty() && args.front() == "--crash";
    if (crash) {
        args.erase(args.begin());
    }
    int nodes = args.size() > 0 ? std::stoi(args[0]) : 1;
    int seconds = args.size() > 1 ? std::stoi(args[1]) : 10;
    int user_count = args.size() > 2 ? std::stoi(args[2]) / 2 * 2 : 1000;
    int rate = args.size() > 3 ? std::stoi(args[3]) : 1000;
    const char* database_env = std::getenv("TOLVANI_BENCH_DATABASE");
    std::string database = database_env ? database_env : "";
    if (nodes != 1 && (nodes != 2 || database.empty())) {
        std::fprintf(stderr, "two nodes need TOLVANI_BENCH_DATABASE (a PostgreSQL URL)\n");
        return 2;
    }
    if (crash && 2 * seconds * rate / user_count > kHistoryLimit) {
        std::fprintf(stderr, "a crash run checks at most %d messages per chat\n", kHistoryLimit);
        return 2;
    }
    raise_open_file_limit();
    std::printf("%d node(s) on %s: %d users in %d chats, %d messages per second for %d s%s\n", nodes,
                database.empty() ? "SQLite" : "PostgreSQL", user_count, user_count / 2, rate, seconds,
                crash ? ", killed halfway" : "");

    Cluster cluster(nodes, database);
    auto set_up_start = Clock::now();
    // Chats start between friends only.
    std::vector<BenchUser> users = seed_friend_pairs(cluster.database(), cluster.port(0), user_count);
    std::printf("set-up: %d users and their friendships stored and signed in in %.1f s\n", user_count,
                seconds_since(set_up_start));

    auto joins_start = Clock::now();
    Load load(cluster, users, seconds, rate);
    Run& run = load.run();
    wait_for([&] { return run.joined == user_count; }, std::chrono::seconds(60));
    std::printf("%d of %d users joined their chat in %.1f s\n", run.joined.load(), user_count,
                seconds_since(joins_start));

    FlushProbe flushes(cluster.folder());
    load.write();
    if (crash) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500) + std::chrono::seconds(seconds) / 2);
        cluster.crash();
        // Answers still in flight are lost with the connection.
        std::this_thread::sleep_for(std::chrono::seconds(1));
        load.stop();
        cluster.start();
        CrashCheck check = check_stored(cluster.port(0), load.participants());
        std::printf(
            "crash: SIGKILL after %d messages sent, %lld acknowledged; after the restart %lld acknowledged "
            "messages lost, %lld stored without an answer\n",
            run.sent.load(), check.acknowledged, check.lost, check.unanswered);
        return check.lost == 0 ? 0 : 1;
    }
    wait_for([&] { return static_cast<int>(run.latency.count()) >= load.expected(); },
             std::chrono::seconds(seconds + 30));
    std::printf("sent %d, received %zu by the other participant, %d errors\n", run.sent.load(),
                run.latency.count(), run.errors.load());
    std::printf("delivery latency: %s; %s\n", run.latency.summary().c_str(), flushes.stop().c_str());
    print_target(nodes, user_count, run.latency.at(0.99));
    std::printf("answer to the writer: %s\n", run.answer_latency.summary().c_str());
    std::printf("stalls (slowest delivery of a 100 ms stretch of writes, when over %.0f ms, UTC):%s\n",
                kStallMs, run.stalls.summary().c_str());
    return 0;
}
