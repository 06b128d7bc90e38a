// Another user's push latency while one account's devices flood the node's push queue, and how long
// SIGTERM takes then.
//   bench_push_flood [FCM latency in ms (30)] [seconds to wait for a push or an exit (60)]
// A tolvani-server process on SQLite sends its pushes to a local FCM stand-in in this process, which
// answers every request after the latency (FCM over the internet). One account registers 300 device
// tokens, a friend writes it a minute's chat allowance (60 messages), and each message is a push to
// every token: with FCM refusing the tokens as malformed (400 INVALID_ARGUMENT),
// and with FCM accepting them. Then another user's friend writes to that user once a second: the
// latency is from the write to FCM's receipt of its push. Then SIGTERM (drain-timeout 10 s).
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench_users.h"
#include "core/ids.h"
#include "support/fcm_stand_in.h"
#include "testing/http_client.h"
#include "testing/server_process.h"
#include "testing/socket_client.h"

namespace fs = std::filesystem;
using namespace tolvani::bench;
using tolvani::testing::FcmStandIn;
using tolvani::testing::HttpClient;
using tolvani::testing::ServerProcess;
using tolvani::testing::SocketClient;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kFloodTokens = 300;
constexpr int kFloodMessages = 60;
constexpr int kSamples = 5;

std::string flood_token(int index) {
    // About as long as a real registration token.
    std::string token = "flood-" + std::to_string(1000 + index) + "-";
    token.resize(160, 'x');
    return token;
}

void write_chats(std::uint16_t port, const BenchUser& from, const BenchUser& to, int count) {
    SocketClient socket(port, from.token);
    std::string channel_id = socket.join_chat(to.id);
    for (int i = 0; i < count; ++i) {
        socket.write_chat(channel_id, "Nachricht " + std::to_string(i));
    }
}

double milliseconds_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Writes a message from `sender` to `recipient` and waits for its push to reach the stand-in; gives the
// latency in ms, or a negative number when it did not arrive within `limit`.
double push_latency(FcmStandIn& fcm, std::uint16_t port, const BenchUser& sender, const BenchUser& recipient,
                    std::chrono::seconds limit) {
    int before = fcm.delivered_to("honest-phone");
    auto start = Clock::now();
    write_chats(port, sender, recipient, 1);
    while (fcm.delivered_to("honest-phone") <= before) {
        if (Clock::now() - start > limit) {
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return milliseconds_since(start);
}

std::string latency_text(double ms, std::chrono::seconds limit) {
    if (ms < 0) {
        return "not within " + std::to_string(limit.count()) + " s";
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.1f ms", ms);
    return text;
}

int count_lines_with(const fs::path& file, const std::string& text, std::string* last = nullptr) {
    std::ifstream in(file);
    int count = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.find(text) != std::string::npos) {
            ++count;
            if (last) {
                *last = line;
            }
        }
    }
    return count;
}

void run(const char* label, bool malformed, std::chrono::milliseconds latency, std::chrono::seconds limit) {
    fs::path folder = fs::temp_directory_path() / ("tolvani-bench-" + tolvani::random_token(8));
    fs::create_directories(folder);
    FcmStandIn fcm;
    fcm.hold_answers("", latency);
    fs::path key_file = folder / "service-account.json";
    fcm.write_key_file(key_file);
    fs::path log_file = folder / "server.log";
    std::printf("== %s\n", label);
    {
        ServerProcess server(folder / "data",
                             {"--push-credentials", key_file.string(), "--push-api-url", fcm.url(),
                              "--writes-per-minute-per-user", "1000000"},
                             0, log_file);
        std::vector<BenchUser> users = sign_up_users(server.port(), 4);
        befriend_pairs(server.port(), users);
        const BenchUser& flooded = users[0];
        const BenchUser& flooder = users[1];
        const BenchUser& honest = users[2];
        const BenchUser& honest_friend = users[3];

        {
            // Closed again before SIGTERM: an idle kept-alive connection would hold the drain.
            HttpClient client(server.port(), HttpClient::Connection::kKeptAlive);
            client.rpc(honest.token, "register_push_token", {{"token", "honest-phone"}});
            for (int i = 0; i < kFloodTokens; ++i) {
                if (malformed) {
                    fcm.report_malformed(flood_token(i));
                }
                client.rpc(flooded.token, "register_push_token", {{"token", flood_token(i)}});
            }
        }

        double alone = push_latency(fcm, server.port(), honest_friend, honest, limit);
        std::printf("  honest push alone:        %s\n", latency_text(alone, limit).c_str());

        auto flood_start = Clock::now();
        write_chats(server.port(), flooder, flooded, kFloodMessages);
        std::printf("  flood: %d messages to an account with %d tokens written in %.0f ms\n", kFloodMessages,
                    kFloodTokens, milliseconds_since(flood_start));
        for (int sample = 0; sample < kSamples; ++sample) {
            double ms = push_latency(fcm, server.port(), honest_friend, honest, limit);
            std::printf("  honest push under flood:  %s   (flood requests so far: %d)\n",
                        latency_text(ms, limit).c_str(), fcm.requests_for("flood-"));
            if (ms < 0) {
                break;  // the rest queue behind it
            }
            std::this_thread::sleep_for(std::chrono::seconds(1));
        }

        auto signalled = Clock::now();
        server.signal(SIGTERM);
        std::optional<int> status = server.wait_exit(limit + std::chrono::seconds(30));
        if (status) {
            std::printf("  SIGTERM to exit:          %.0f ms (status %d)\n", milliseconds_since(signalled),
                        *status);
        } else {
            std::printf("  SIGTERM to exit:          not within %lld s, killed\n",
                        static_cast<long long>((limit + std::chrono::seconds(30)).count()));
            server.crash();
        }
        std::printf("  flood requests in all:    %d (the most a flood could make: %d)\n",
                    fcm.requests_for("flood-"), kFloodTokens * kFloodMessages);
    }
    std::string last;
    int failed = count_lines_with(log_file, "delivery failed");
    std::printf("  log: %d lines \"delivery failed\"", failed);
    if (count_lines_with(log_file, "stopping:", &last) > 0) {
        std::printf(", %s", last.substr(last.find("stopping:")).c_str());
    }
    std::printf("\n");
    fs::remove_all(folder);
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::chrono::milliseconds latency(argc > 1 ? std::stoi(argv[1]) : 30);
    std::chrono::seconds limit(argc > 2 ? std::stoi(argv[2]) : 60);
    std::printf("FCM stand-in latency %lld ms\n", static_cast<long long>(latency.count()));
    run("300 tokens that FCM refuses as malformed (400 INVALID_ARGUMENT)", true, latency, limit);
    run("300 tokens that FCM accepts", false, latency, limit);
}
