// Request after request on one realtime socket, each sent as soon as the last one is answered: a
// `write_chat`, answered by two frames (the result and the sender's own `chat_message`), against a
// `join_chat`, answered by one. A server that lets small writes wait for an acknowledgement shows it
// here as tens of milliseconds on the two-frame case.
//   bench_request_answer [requests per case (2000)]
#include <netinet/in.h>
#include <netinet/tcp.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/json.hpp>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "bench_users.h"
#include "core/ids.h"
#include "latency_stats.h"
#include "testing/server_process.h"

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace bj = boost::json;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace tolvani::bench;
using tolvani::testing::ServerProcess;

namespace {

class Connection {
  public:
    Connection(std::uint16_t port, const std::string& token) : stream_(io_) {
        stream_.next_layer().connect({asio::ip::make_address("127.0.0.1"), port});
        stream_.next_layer().set_option(asio::ip::tcp::no_delay(true));
        stream_.set_option(websocket::stream_base::decorator([token](websocket::request_type& request) {
            request.set(beast::http::field::authorization, "Bearer " + token);
        }));
        stream_.handshake("127.0.0.1", "/v1/socket");
    }

    // Sends the request and reads until its answer and `frames - 1` further frames have arrived; the
    // answer's envelope.
    bj::object exchange(const bj::object& request, int frames) {
        stream_.write(asio::buffer(bj::serialize(request)));
        bj::object answer;
        for (int read = 0; read < frames; ++read) {
            stream_.read(buffer_);
            bj::object envelope = bj::parse(beast::buffers_to_string(buffer_.data())).as_object();
            buffer_.clear();
            if (envelope.at("type") != "chat_message") {
                answer = std::move(envelope);
            }
        }
        return answer;
    }

  private:
    asio::io_context io_;
    websocket::stream<asio::ip::tcp::socket> stream_;
    beast::flat_buffer buffer_;
};

template <class Request>
void measure(const char* name, int count, int frames, Request request) {
    LatencyStats latency;
    for (int i = 0; i < count; ++i) {
        auto started = Clock::now();
        request();
        latency.add(std::chrono::duration<double, std::milli>(Clock::now() - started).count());
    }
    std::printf("%s (%d frame%s): %s\n", name, frames, frames == 1 ? "" : "s", latency.summary().c_str());
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    int count = argc > 1 ? std::stoi(argv[1]) : 2000;
    fs::path folder = fs::temp_directory_path() / ("tolvani-bench-" + tolvani::random_token(8));
    ServerProcess server(
        folder, {"--chat-messages-per-minute", "1000000", "--writes-per-minute-per-user", "1000000"});
    std::vector<BenchUser> users = sign_up_users(server.port(), 2);
    befriend_pairs(server.port(), users);
    Connection connection(server.port(), users[0].token);

    bj::object join{{"request_id", "join"}, {"type", "join_chat"}, {"target_user_id", users[1].id}};
    std::string channel_id(connection.exchange(join, 1).at("channel_id").as_string());
    std::printf("one node on SQLite: %d requests per case, each sent once the last is answered\n", count);
    measure("join_chat", count, 1, [&] { connection.exchange(join, 1); });
    bj::object write{{"request_id", "write"},
                     {"type", "write_chat"},
                     {"channel_id", channel_id},
                     {"content", bj::serialize(bj::object{{"text", "hallo"}})}};
    measure("write_chat", count, 2, [&] { connection.exchange(write, 2); });
    server.stop();
    fs::remove_all(folder);
    return 0;
}
