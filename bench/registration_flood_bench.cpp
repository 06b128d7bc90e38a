// An honest sign-in's latency while throw-away accounts are registered from a few addresses.
//   bench_registration_flood [flood addresses (4)] [connections per address (50)] [seconds (10)]
//                            [further server options…]
// The flood registers fresh e-mail addresses from 127.0.0.10 and up, as fast as it is answered; the
// honest user signs in to an existing account from 127.0.0.2, one sign-in after another.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/ids.h"
#include "latency_stats.h"
#include "testing/http_client.h"
#include "testing/server_process.h"

namespace fs = std::filesystem;
namespace bj = boost::json;
using tolvani::bench::LatencyStats;
using tolvani::testing::HttpClient;
using tolvani::testing::ServerProcess;
using Clock = std::chrono::steady_clock;

namespace {

constexpr const char* kPassword = "richtig-123";

bj::object sign_in_body(const std::string& email, bool create) {
    return {{"email", email}, {"password", kPassword}, {"create", create}};
}

// Sends sign-ins strictly one after another, so each sample is the latency of a single request
// with no queueing behind the user's own earlier ones. The deadline is checked only between
// sign-ins, so the last may end after it.
std::string honest_sign_ins(const HttpClient& honest, const std::string& email,
                            std::chrono::seconds duration) {
    LatencyStats stats;
    int failed = 0;
    for (auto end = Clock::now() + duration; Clock::now() < end;) {
        auto started = Clock::now();
        std::optional<int> code;
        try {
            code = honest.post_with_key("/v1/auth/email", sign_in_body(email, false)).code();
        } catch (const std::exception&) {
        }
        // An exception leaves code empty, and an empty optional never equals 0, so it counts as
        // failed like a non-zero code. Failed attempts still add their time to the latency
        // figures.
        failed += code == 0 ? 0 : 1;
        stats.add(std::chrono::duration<double, std::milli>(Clock::now() - started).count());
    }
    return stats.summary() + ", " + std::to_string(failed) + " failed";
}

// Runs from construction to destruction, with one thread and one client per connection: 4
// addresses with 50 connections make 200 threads. The threads hold this pointer and share the stop
// flag and the two counters.
class RegistrationFlood {
  public:
    RegistrationFlood(std::uint16_t port, int addresses, int connections_per_address) {
        for (int address = 0; address < addresses; ++address) {
            std::string source = "127.0.0." + std::to_string(10 + address);
            for (int i = 0; i < connections_per_address; ++i) {
                threads_.emplace_back([this, port, source] { register_until_stopped(port, source); });
            }
        }
    }

    // Each thread sees the flag only between requests, so this waits for the requests in flight.
    // Joining is required, as destroying a joinable std::thread ends the program.
    ~RegistrationFlood() {
        stop_ = true;
        for (std::thread& thread : threads_) {
            thread.join();
        }
    }

    std::string counts() const {
        return std::to_string(created_) + " accounts made, " + std::to_string(refused_) + " refused";
    }

  private:
    void register_until_stopped(std::uint16_t port, const std::string& source) {
        HttpClient client = HttpClient(port, HttpClient::Connection::kKeptAlive).from(source);
        while (!stop_) {
            std::string email = "flood-" + tolvani::random_token(12) + "@example.org";
            try {
                bool created = client.post_with_key("/v1/auth/email", sign_in_body(email, true)).code() == 0;
                // The conditional picks one of the two atomics by reference and increments that
                // one.
                ++(created ? created_ : refused_);
            } catch (const std::exception&) {
                ++refused_;
            }
        }
    }

    std::atomic<bool> stop_{false};
    std::atomic<long> created_{0};
    std::atomic<long> refused_{0};
    std::vector<std::thread> threads_;
};

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    int addresses = argc > 1 ? std::stoi(argv[1]) : 4;
    int connections = argc > 2 ? std::stoi(argv[2]) : 50;
    std::chrono::seconds duration(argc > 3 ? std::stoi(argv[3]) : 10);
    // Arguments from the fourth on go to the server: with argc 6 these are argv[4] and argv[5],
    // with argc 4 or less none.
    std::vector<std::string> options(argv + std::min(argc, 4), argv + argc);
    tolvani::testing::raise_open_file_limit();

    fs::path folder = fs::temp_directory_path() / ("tolvani-bench-" + tolvani::random_token(8));
    {
        ServerProcess server(folder, options);
        HttpClient honest = HttpClient(server.port(), HttpClient::Connection::kKeptAlive).from("127.0.0.2");
        std::string email = "honest-" + tolvani::random_token(8) + "@example.org";
        // Registers the account that the timed sign-ins, sent with create false, rely on.
        honest.post_with_key("/v1/auth/email", sign_in_body(email, true));

        std::printf("  honest sign-in alone:         %s\n", honest_sign_ins(honest, email, duration).c_str());
        // Built only after the baseline has been measured, and kept alive through the second one.
        // At the end of the block the flood is joined first and the server destroyed last, before
        // its folder is removed.
        RegistrationFlood flood(server.port(), addresses, connections);
        std::printf("  honest sign-in under flood:   %s\n", honest_sign_ins(honest, email, duration).c_str());
        std::printf("    flood from %d addresses x %d connections: %s\n", addresses, connections,
                    flood.counts().c_str());
    }
    fs::remove_all(folder);
}
