// A steady load on a cluster through its load balancer while scripts/cluster_test.sh makes its faults:
// dice matches at every table over HTTP and chat messages over realtime sockets, which reconnect
// through the balancer when they lose their node. Every event goes to the timeline file as one line,
// "<milliseconds since 1970> <event> [detail]", so that the script can measure from the moment of a
// fault. At the end every match is replayed and every acknowledged chat message looked for.
//   bench_cluster_load PORT SECONDS TIMELINE [tables (12)] [moves/s per table (4)] [messages/s per chat (1)]
#include <atomic>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/json.hpp>
#include <chrono>
#include <cstdio>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench_socket.h"
#include "dice_moves.h"
#include "match_tables.h"
#include "replay_check.h"
#include "testing/http_client.h"

namespace asio = boost::asio;
namespace bj = boost::json;
using Clock = std::chrono::steady_clock;
using namespace tolvani::bench;
using tolvani::testing::HttpAnswer;
using tolvani::testing::HttpClient;

namespace {

constexpr int kClientThreads = 2;
// The most messages one history read gives: a run keeps each chat below it.
constexpr int kHistoryLimit = 100;
constexpr auto kRetryPause = std::chrono::milliseconds(100);
constexpr auto kJoinDeadline = std::chrono::seconds(5);
constexpr auto kCloseDeadline = std::chrono::seconds(5);
// Presence is read this long before the end, while every writer's socket is open.
constexpr auto kPresenceBeforeEnd = std::chrono::seconds(2);

class Timeline {
  public:
    explicit Timeline(const std::string& path) : file_(std::fopen(path.c_str(), "w")) {
        if (!file_) {
            throw std::runtime_error("cannot write " + path);
        }
    }
    ~Timeline() { std::fclose(file_); }
    Timeline(const Timeline&) = delete;
    Timeline& operator=(const Timeline&) = delete;

    void note(const std::string& event, const std::string& detail = "") {
        long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count();
        std::lock_guard lock(mutex_);
        std::fprintf(file_, "%lld %s %s\n", ms, event.c_str(), detail.c_str());
        std::fflush(file_);
    }

  private:
    std::mutex mutex_;
    std::FILE* file_;
};

// One remote call through the balancer, told apart by who failed it: the node (its JSON error, 14
// while the database fails over), the balancer (an error page of its own), or the connection.
struct CallOutcome {
    bj::value data;       // the answer's payload when it succeeded
    std::string failure;  // empty on success; "code <n>", "proxy <status>" or "connection"
};

CallOutcome call(const HttpClient& client, const std::string& token, const std::string& id,
                 const bj::object& payload) {
    std::optional<HttpAnswer> answer = client.try_send(
        boost::beast::http::verb::post, "/v1/rpc/" + id,
        bj::serialize(bj::object{{"payload", bj::serialize(payload)}}), tolvani::testing::bearer(token));
    if (!answer) {
        return {nullptr, "connection"};
    }
    if (answer->status != 200) {
        bool from_node = answer->json.is_object() && answer->json.as_object().contains("code");
        return {nullptr, from_node ? "code " + std::to_string(answer->code())
                                   : "proxy " + std::to_string(answer->status)};
    }
    return {bj::parse(answer->json.at("payload").as_string()), ""};
}

// One table's matches, one after the other, at a steady pace; a failed call is noted and the match
// read again, as the app does after an error.
class TableLoad {
  public:
    TableLoad(std::uint16_t port, const Table& table, double moves_per_second, Timeline& timeline,
              unsigned seed)
        : client_(port, HttpClient::Connection::kKeptAlive),
          table_(table),
          interval_(std::chrono::duration_cast<Clock::duration>(
              std::chrono::duration<double>(1 / moves_per_second))),
          timeline_(timeline),
          random_(seed) {}

    std::map<std::string, Acknowledged> play(Clock::time_point end) {
        Clock::time_point next =
            Clock::now() + std::chrono::duration_cast<Clock::duration>(
                               interval_ * std::uniform_real_distribution<double>(0, 1)(random_));
        while (Clock::now() < end) {
            std::this_thread::sleep_until(next);
            next += interval_;
            bool playable = view_ready_ && view_.at("status") == "active";
            if (!playable && !prepare_view()) {
                continue;
            }
            CallOutcome moved =
                call(client_, player_on_turn(table_, view_).token, "submit_move", next_move(view_, random_));
            if (!failed(moved)) {
                view_ = std::move(moved.data);
                acknowledge("move");
            }
        }
        return std::move(acknowledged_);
    }

  private:
    bool failed(const CallOutcome& outcome) {
        if (outcome.failure.empty()) {
            return false;
        }
        timeline_.note("fail", outcome.failure);
        view_ready_ = false;
        return true;
    }

    void acknowledge(const std::string& event) {
        acknowledged_[std::string(view_.at("matchId").as_string())] = {table_[0].token,
                                                                       view_.at("moveCount").as_int64()};
        timeline_.note(event);
    }

    // The match as stored, or a new one when there is none or it has ended.
    bool prepare_view() {
        if (!view_.is_null() && !view_ready_) {
            CallOutcome read =
                call(client_, table_[0].token, "get_match", {{"matchId", view_.at("matchId")}});
            if (failed(read)) {
                return false;
            }
            view_ = std::move(read.data);
        }
        if (view_.is_null() || view_.at("status") != "active") {
            bj::array opponents;
            for (std::size_t i = 1; i < table_.size(); ++i) {
                opponents.push_back(bj::value(table_[i].id));
            }
            CallOutcome created = call(client_, table_[0].token, "create_match",
                                       {{"gameId", "dice"}, {"opponents", opponents}});
            if (failed(created)) {
                return false;
            }
            view_ = std::move(created.data);
            acknowledge("create");
        }
        view_ready_ = true;
        return true;
    }

    HttpClient client_;
    const Table& table_;
    Clock::duration interval_;
    Timeline& timeline_;
    std::mt19937 random_;
    bj::value view_;
    bool view_ready_ = false;
    std::map<std::string, Acknowledged> acknowledged_;
};

// One user writing to a friend at a steady pace over a realtime socket; when the socket is lost, it
// connects again at once through the balancer and rejoins the chat.
class ChatLoad {
  public:
    ChatLoad(asio::io_context& io, std::uint16_t port, BenchUser writer, std::string partner_id,
             Clock::duration interval, Timeline& timeline)
        : strand_(asio::make_strand(io)),
          port_(port),
          writer_(std::move(writer)),
          partner_id_(std::move(partner_id)),
          interval_(interval),
          timeline_(timeline) {}

    asio::awaitable<void> run(Clock::time_point end) {
        std::optional<Clock::time_point> lost_at;
        asio::steady_timer timer(strand_);
        while (Clock::now() < end) {
            socket_ = std::make_shared<BenchSocket>(strand_);
            closed_ = false;
            if (!co_await socket_->connect(port_, writer_.token)) {
                timeline_.note("fail", "socket connect");
                timer.expires_after(kRetryPause);
                co_await timer.async_wait(asio::use_awaitable);
                continue;
            }
            if (lost_at) {
                timeline_.note("reconnect",
                               std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                  Clock::now() - *lost_at)
                                                  .count()));
                lost_at.reset();
            }
            asio::co_spawn(strand_, socket_->read_loop(on_text_),
                           [this, socket = socket_](std::exception_ptr) {
                               if (socket == socket_) {
                                   closed_ = true;
                               }
                           });
            co_await write_until_closed(timer, end);
            if (closed_) {
                lost_at = Clock::now();
                timeline_.note("socket_lost");
            } else {
                co_await socket_->close();  // the end of the run, or a join that got no answer
            }
        }
    }

    const std::string& channel_id() const { return channel_id_; }
    const BenchUser& writer() const { return writer_; }
    const std::string& partner_id() const { return partner_id_; }
    const std::vector<std::string>& acknowledged() const { return acknowledged_; }

  private:
    asio::awaitable<void> write_until_closed(asio::steady_timer& timer, Clock::time_point end) {
        joined_ = false;
        co_await socket_->send(join_request());
        Clock::time_point join_deadline = Clock::now() + kJoinDeadline;
        while (!joined_ && !closed_ && Clock::now() < join_deadline) {
            timer.expires_after(std::chrono::milliseconds(10));
            co_await timer.async_wait(asio::use_awaitable);
        }
        Clock::time_point next = Clock::now();
        while (joined_ && !closed_ && Clock::now() < end) {
            co_await socket_->send(write_request(++written_));
            next += interval_;
            // Wakes often, so that a lost socket is noticed while the next write is still to come.
            while (!closed_ && Clock::now() < next) {
                timer.expires_after(
                    std::min<Clock::duration>(next - Clock::now(), std::chrono::milliseconds(20)));
                co_await timer.async_wait(asio::use_awaitable);
            }
        }
    }

    // Built outside the coroutines: GCC 12 cannot keep these initialiser lists in a coroutine frame.
    std::string join_request() const {
        return bj::serialize(
            bj::object{{"request_id", "join"}, {"type", "join_chat"}, {"target_user_id", partner_id_}});
    }

    std::string write_request(long long number) const {
        return bj::serialize(bj::object{
            {"request_id", "w" + std::to_string(number)},
            {"type", "write_chat"},
            {"channel_id", channel_id_},
            {"content", bj::serialize(bj::object{{"text", "Nachricht " + std::to_string(number)}})}});
    }

    void on_answer(std::string_view text) {
        bj::object envelope = bj::parse(text).as_object();
        const bj::value* request_id = envelope.if_contains("request_id");
        if (!request_id) {
            return;  // a push
        }
        if (envelope.at("type") != "result") {
            const bj::value* code = envelope.if_contains("code");
            timeline_.note("fail", "chat code " + (code ? bj::serialize(*code) : std::string("?")));
            return;
        }
        if (*request_id == "join") {
            channel_id_ = envelope.at("channel_id").as_string();
            joined_ = true;
            return;
        }
        acknowledged_.emplace_back(envelope.at("message_id").as_string());
        timeline_.note("chat");
    }

    asio::strand<asio::io_context::executor_type> strand_;
    std::uint16_t port_;
    BenchUser writer_;
    std::string partner_id_;
    Clock::duration interval_;
    Timeline& timeline_;
    BenchSocket::OnText on_text_ = [this](std::string_view text) { on_answer(text); };
    std::shared_ptr<BenchSocket> socket_;
    bool closed_ = false;
    bool joined_ = false;
    long long written_ = 0;
    std::string channel_id_;
    std::vector<std::string> acknowledged_;
};

// Acknowledged chat messages that the writer's chat history does not hold.
long long lost_chat_messages(std::uint16_t port, const std::vector<std::unique_ptr<ChatLoad>>& chats) {
    HttpClient client(port);
    long long lost = 0;
    for (const auto& chat : chats) {
        if (chat->acknowledged().empty()) {
            continue;
        }
        HttpAnswer answer =
            client.get("/v1/chats/" + chat->channel_id() + "/messages?limit=" + std::to_string(kHistoryLimit),
                       chat->writer().token);
        if (answer.status != 200) {
            throw std::runtime_error("history read failed: " + answer.body);
        }
        std::set<std::string> stored;
        for (const bj::value& message : answer.json.at("messages").as_array()) {
            stored.emplace(message.at("message_id").as_string());
        }
        for (const std::string& id : chat->acknowledged()) {
            lost += stored.contains(id) ? 0 : 1;
        }
    }
    return lost;
}

struct PresenceReport {
    int writers_offline = 0;  // should be 0: each writer holds a socket, on whichever node
    int partners_online = 0;  // should be 0: the partners never connect
};

// Every writer online and every partner offline, however often their sockets moved between nodes and
// whichever node died or was cut off meanwhile.
PresenceReport check_presence(std::uint16_t port, const std::vector<std::unique_ptr<ChatLoad>>& chats) {
    std::string query;
    std::set<std::string> writers;
    for (const auto& chat : chats) {
        writers.insert(chat->writer().id);
        query += (query.empty() ? "?ids=" : "&ids=") + chat->writer().id + "&ids=" + chat->partner_id();
    }
    HttpAnswer answer = HttpClient(port).get("/v1/users" + query, chats.front()->writer().token);
    if (answer.status != 200) {
        throw std::runtime_error("user read failed: " + answer.body);
    }
    PresenceReport report;
    for (const bj::value& user : answer.json.at("users").as_array()) {
        bool online = user.at("online").as_bool();
        if (writers.contains(std::string(user.at("id").as_string()))) {
            report.writers_offline += online ? 0 : 1;
        } else {
            report.partners_online += online ? 1 : 0;
        }
    }
    return report;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr,
                     "usage: bench_cluster_load PORT SECONDS TIMELINE [tables] [moves/s per table] "
                     "[messages/s per chat]\n");
        return 2;
    }
    auto port = static_cast<std::uint16_t>(std::stoi(argv[1]));
    double seconds = std::stod(argv[2]);
    Timeline timeline(argv[3]);
    int table_count = argc > 4 ? std::stoi(argv[4]) : 12;
    double moves_per_second = argc > 5 ? std::stod(argv[5]) : 4;
    double messages_per_second = argc > 6 ? std::stod(argv[6]) : 1;
    if (seconds * messages_per_second >= kHistoryLimit) {
        std::fprintf(stderr, "a run checks at most %d messages per chat\n", kHistoryLimit);
        return 2;
    }

    std::vector<Table> tables = make_tables(port, table_count);
    Clock::time_point end =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    timeline.note("start");

    asio::io_context io;
    std::vector<std::unique_ptr<ChatLoad>> chats;
    std::atomic<int> chats_running = 0;
    auto interval =
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1 / messages_per_second));
    for (const Table& table : tables) {
        if (table.size() >= 2) {
            chats.push_back(std::make_unique<ChatLoad>(io, port, table[0], table[1].id, interval, timeline));
            ++chats_running;
            asio::co_spawn(io, chats.back()->run(end), [&chats_running](std::exception_ptr error) {
                --chats_running;
                if (error) {
                    std::rethrow_exception(error);
                }
            });
        }
    }
    std::vector<std::thread> client_threads;
    for (int i = 0; i < kClientThreads; ++i) {
        client_threads.emplace_back([&io] { io.run(); });
    }

    std::vector<std::future<std::map<std::string, Acknowledged>>> plays;
    for (std::size_t i = 0; i < tables.size(); ++i) {
        plays.push_back(std::async(std::launch::async, [&, i] {
            return TableLoad(port, tables[i], moves_per_second, timeline, static_cast<unsigned>(i + 1))
                .play(end);
        }));
    }
    std::this_thread::sleep_until(end - kPresenceBeforeEnd);  // a point of the run, not a wait for a state
    PresenceReport presence = check_presence(port, chats);
    std::map<std::string, Acknowledged> acknowledged;
    for (auto& play : plays) {
        acknowledged.merge(play.get());
    }
    // A socket whose node no longer answers its close would hold the threads forever.
    Clock::time_point closing_deadline = Clock::now() + kCloseDeadline;
    while (chats_running > 0 && Clock::now() < closing_deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    io.stop();
    for (std::thread& thread : client_threads) {
        thread.join();
    }
    timeline.note("end");

    ReplayReport replay = check_matches(port, acknowledged);
    long long chat_acknowledged = 0;
    for (const auto& chat : chats) {
        chat_acknowledged += static_cast<long long>(chat->acknowledged().size());
    }
    std::printf(
        "moves: %lld in %lld matches replayed, %lld acknowledged moves lost, %lld mismatched, "
        "%lld applied without an answer\n",
        replay.moves, replay.matches, replay.lost, replay.mismatched, replay.unanswered);
    long long chat_lost = lost_chat_messages(port, chats);
    std::printf("chat: %lld acknowledged, %lld lost\n", chat_acknowledged, chat_lost);
    std::printf(
        "presence: %d of %zu writers shown offline, %d of %zu friends without a socket shown online\n",
        presence.writers_offline, chats.size(), presence.partners_online, chats.size());
    bool kept = replay.lost == 0 && replay.mismatched == 0 && chat_lost == 0;
    return kept && presence.writers_offline == 0 && presence.partners_online == 0 ? 0 : 1;
}
