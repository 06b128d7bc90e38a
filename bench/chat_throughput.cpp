/*
 * Drives pairs of chatting users against the nodes and counts the messages that reach each node's
 * users within a timed window. Each user works on a strand of its own: connect, start reading, ask
 * to join the partner's chat; later each answered write starts the next. The main thread waits for
 * the joins, opens the window and starts the first writes. It stops the context and joins the
 * client threads before it reads the counts.
 */
#include "chat_throughput.h"

#include <atomic>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/strand.hpp>
#include <boost/json.hpp>
#include <chrono>
#include <memory>
#include <thread>

#include "bench_socket.h"

namespace tolvani::bench {
namespace asio = boost::asio;
namespace bj = boost::json;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kClientThreads = 4;
constexpr auto kJoinDeadline = std::chrono::seconds(60);

// Shared by the main thread and the client threads. The field end is not atomic, so it is set
// before writing turns true and then left alone; readers test writing first and so see the final
// end.
struct Window {
    std::atomic<bool> writing{false};
    Clock::time_point end;
    std::atomic<int> joined{0};
    std::atomic<long> errors{0};
};

struct Participant {
    BenchUser user;
    std::string partner_id;
    std::uint16_t port = 0;
    asio::any_io_executor strand;
    std::unique_ptr<BenchSocket> socket;
    std::string channel_id;
    BenchSocket::OnText on_text;
    std::atomic<long>* delivered = nullptr;  // the counter of this user's node
};

asio::awaitable<void> write_next(Participant& participant, Window& window) {
    if (!window.writing || Clock::now() >= window.end) {
        co_return;
    }
    bj::object write{{"request_id", "write"},
                     {"type", "write_chat"},
                     {"channel_id", participant.channel_id},
                     {"content", bj::serialize(bj::object{{"text", "hallo"}})}};
    co_await participant.socket->send(bj::serialize(write));
}

// Keeps one write open per user: the next one follows only from a result that is not the join's.
// An error is counted and starts no write.
void receive(Participant& participant, Window& window, std::string_view text) {
    bj::object envelope = bj::parse(text).as_object();
    std::string_view type = envelope.at("type").as_string();
    if (type == "chat_message") {
        // A message counts for the node of its receiver, so the writer's own messages are left
        // out.
        if (window.writing && Clock::now() < window.end &&
            envelope.at("message").at("sender_id").as_string() != participant.user.id) {
            ++*participant.delivered;
        }
    } else if (type == "result" && envelope.at("request_id") == "join") {
        participant.channel_id = std::string(envelope.at("channel_id").as_string());
        ++window.joined;
    } else if (type == "result") {
        asio::co_spawn(participant.strand, write_next(participant, window), asio::detached);
    } else if (type == "error") {
        ++window.errors;
    }
}

asio::awaitable<void> take_part(Participant& participant, Window& window) {
    if (!co_await participant.socket->connect(participant.port, participant.user.token)) {
        ++window.errors;
        co_return;
    }
    participant.on_text = [&participant, &window](std::string_view text) {
        receive(participant, window, text);
    };
    asio::co_spawn(participant.strand, participant.socket->read_loop(participant.on_text), asio::detached);
    bj::object join{
        {"request_id", "join"}, {"type", "join_chat"}, {"target_user_id", participant.partner_id}};
    co_await participant.socket->send(bj::serialize(join));
}

}  // namespace

ChatThroughput run_chat_throughput(const std::vector<std::uint16_t>& ports,
                                   const std::vector<BenchUser>& users, double seconds) {
    int nodes = static_cast<int>(ports.size());
    // Sized once, as participants keep pointers to its elements, and declared before the context
    // so that it outlives the coroutines.
    std::vector<std::atomic<long>> delivered(nodes);
    Window window;
    // The sockets close before their context goes, which then drops the coroutines still waiting on them.
    asio::io_context io;
    std::vector<Participant> participants(users.size());
    for (std::size_t i = 0; i < users.size(); ++i) {
        Participant& participant = participants[i];
        // With three nodes, users 2 and 3 go to nodes 1 and 2, users 4 and 5 to nodes 2 and 0.
        int node = static_cast<int>(i / 2 + i % 2) % nodes;
        participant.user = users[i];
        // Flipping the lowest bit pairs 4 with 5 and 5 with 4, so the number of users must be
        // even.
        participant.partner_id = users[i ^ 1].id;
        participant.port = ports[node];
        participant.delivered = &delivered[node];
        participant.strand = asio::make_strand(io);
        participant.socket = std::make_unique<BenchSocket>(participant.strand);
        asio::co_spawn(participant.strand, take_part(participant, window), asio::detached);
    }
    std::vector<std::jthread> threads;
    for (int i = 0; i < kClientThreads; ++i) {
        // run() returns once the context has no work, hence the coroutines are spawned before the
        // threads start.
        threads.emplace_back([&io] { io.run(); });
    }
    auto join_end = Clock::now() + kJoinDeadline;
    while (window.joined < static_cast<int>(users.size()) && Clock::now() < join_end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    auto start = Clock::now();
    window.end = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    window.writing = true;
    for (Participant& participant : participants) {
        asio::co_spawn(participant.strand, write_next(participant, window), asio::detached);
    }
    std::this_thread::sleep_until(window.end);
    window.writing = false;
    // Reads still waiting would keep run() going; after stop() and the join in clear() no count
    // changes any more.
    io.stop();
    threads.clear();

    ChatThroughput throughput;
    throughput.errors = window.errors + static_cast<long>(users.size()) - window.joined;
    for (auto& count : delivered) {
        throughput.delivered_per_second.push_back(static_cast<double>(count) / seconds);
    }
    return throughput;
}

}  // namespace tolvani::bench
