#include "bench_users.h"

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http.hpp>
#include <boost/json.hpp>
#include <stdexcept>
#include <thread>

#include "core/base64.h"
#include "core/ids.h"
#include "testing/http_client.h"

namespace tolvani::bench {
namespace asio = boost::asio;
namespace http = boost::beast::http;
namespace bj = boost::json;

namespace {

// The server hashes a few passwords at a time; more requests in flight only queue there.
constexpr int kParallelSignUps = 8;

BenchUser sign_up(std::uint16_t port, const std::string& name) {
    asio::io_context io;
    boost::beast::tcp_stream stream(io);
    stream.connect(asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
    http::request<http::string_body> request(http::verb::post, "/v1/auth/email", 11);
    request.set(http::field::host, "127.0.0.1");
    request.set(http::field::content_type, "application/json");
    request.set(http::field::authorization, "Basic " + base64_encode("defaultkey:", Base64::kStandard));
    request.body() = bj::serialize(
        bj::object{{"email", name + "@bench.example"}, {"password", "bench-password"}, {"create", true}});
    request.prepare_payload();
    http::write(stream, request);
    boost::beast::flat_buffer buffer;
    http::response<http::string_body> response;
    http::read(stream, buffer, response);
    if (response.result() != http::status::ok) {
        throw std::runtime_error("sign-up failed: " + response.body());
    }
    std::string token(bj::parse(response.body()).at("token").as_string());
    std::size_t first = token.find('.');
    std::size_t second = token.find('.', first + 1);
    std::string claims =
        base64_decode(token.substr(first + 1, second - first - 1), Base64::kUrlSafeUnpadded).value();
    return {std::string(bj::parse(claims).at("sub").as_string()), token};
}

}  // namespace

void befriend(testing::HttpClient& client, const BenchUser& from, const BenchUser& to) {
    bj::object body{{"ids", bj::array{bj::value(to.id)}}};
    auto answer =
        client.try_send(http::verb::post, "/v1/friends", bj::serialize(body), "Bearer " + from.token);
    if (!answer || answer->status != 200) {
        throw std::runtime_error("friend request failed");
    }
}

void befriend_pairs(std::uint16_t port, const std::vector<BenchUser>& users) {
    testing::HttpClient client(port, testing::HttpClient::Connection::kKeptAlive);
    for (std::size_t i = 0; i + 1 < users.size(); i += 2) {
        befriend(client, users[i], users[i + 1]);
        befriend(client, users[i + 1], users[i]);
    }
}

std::vector<BenchUser> sign_up_users(std::uint16_t port, int count) {
    std::vector<BenchUser> users(count);
    std::atomic<int> next{0};
    std::string run = random_token(6);
    std::vector<std::thread> workers;
    for (int i = 0; i < kParallelSignUps; ++i) {
        workers.emplace_back([&] {
            for (int index = next++; index < count; index = next++) {
                users[index] = sign_up(port, "bench" + run + "_" + std::to_string(index));
            }
        });
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
    return users;
}

}  // namespace tolvani::bench
