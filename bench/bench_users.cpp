#include "bench_users.h"

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http.hpp>
#include <boost/json.hpp>
#include <functional>
#include <stdexcept>
#include <thread>

#include "core/base64.h"
#include "core/ids.h"

namespace tolvani::bench {
namespace asio = boost::asio;
namespace http = boost::beast::http;
namespace bj = boost::json;

namespace {

// The server hashes a few passwords at a time; more requests in flight only queue there.
constexpr int kParallelSignUps = 8;

http::response<http::string_body> post(std::uint16_t port, const std::string& target, const bj::object& body,
                                       const std::string& authorization) {
    asio::io_context io;
    boost::beast::tcp_stream stream(io);
    stream.connect(asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
    http::request<http::string_body> request(http::verb::post, target, 11);
    request.set(http::field::host, "127.0.0.1");
    request.set(http::field::content_type, "application/json");
    request.set(http::field::authorization, authorization);
    request.body() = bj::serialize(body);
    request.prepare_payload();
    http::write(stream, request);
    boost::beast::flat_buffer buffer;
    http::response<http::string_body> response;
    http::read(stream, buffer, response);
    if (response.result() != http::status::ok) {
        throw std::runtime_error(std::string(target) + " failed: " + response.body());
    }
    return response;
}

BenchUser sign_up(std::uint16_t port, const std::string& name) {
    auto response =
        post(port, "/v1/auth/email",
             bj::object{{"email", name + "@bench.example"}, {"password", "bench-password"}, {"create", true}},
             "Basic " + base64_encode("defaultkey:", Base64::kStandard));
    std::string token(bj::parse(response.body()).at("token").as_string());
    std::size_t first = token.find('.');
    std::size_t second = token.find('.', first + 1);
    std::string claims =
        base64_decode(token.substr(first + 1, second - first - 1), Base64::kUrlSafeUnpadded).value();
    return {std::string(bj::parse(claims).at("sub").as_string()), token};
}

void for_each_in_parallel(int count, const std::function<void(int index)>& work) {
    std::atomic<int> next{0};
    std::vector<std::thread> workers;
    for (int i = 0; i < kParallelSignUps; ++i) {
        workers.emplace_back([&] {
            for (int index = next++; index < count; index = next++) {
                work(index);
            }
        });
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
}

}  // namespace

std::vector<BenchUser> sign_up_users(std::uint16_t port, int count) {
    std::vector<BenchUser> users(count);
    std::string run = random_token(6);
    for_each_in_parallel(
        count, [&](int index) { users[index] = sign_up(port, "bench" + run + "_" + std::to_string(index)); });
    return users;
}

void befriend_pairs(std::uint16_t port, const std::vector<BenchUser>& users) {
    // A request, then its acceptance: the first of each pair asks, the second accepts.
    for (int side = 0; side < 2; ++side) {
        for_each_in_parallel(static_cast<int>(users.size()) / 2, [&](int pair) {
            const BenchUser& caller = users[2 * pair + side];
            const BenchUser& other = users[2 * pair + 1 - side];
            post(port, "/v1/friends", bj::object{{"ids", bj::array{bj::value(other.id)}}},
                 "Bearer " + caller.token);
        });
    }
}

}  // namespace tolvani::bench
