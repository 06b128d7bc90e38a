/*
 * Measures how fast a loopback server answers one fixed HTTP request. The request is built once
 * and shared by reference among coroutines, one per connection, spread over single-threaded
 * contexts. Each coroutine repeats write and read until a common deadline, then adds its tally to
 * shared counters, which are read for the rate only after all threads have joined.
 */
#include "read_load.h"

#include <atomic>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace tolvani::bench {
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using asio::ip::tcp;
using Clock = std::chrono::steady_clock;

namespace {

struct Counters {
    std::atomic<long> answered{0};
    std::atomic<long> failed{0};
};

asio::awaitable<void> repeat(std::uint16_t port, const http::request<http::string_body>& request,
                             Clock::time_point until, Counters& counters) {
    beast::tcp_stream stream(co_await asio::this_coro::executor);
    // Kept local and added to the shared atomic once, so connections don't contend on every
    // answer.
    long answered = 0;
    try {
        co_await stream.async_connect({asio::ip::make_address("127.0.0.1"), port}, asio::use_awaitable);
        stream.socket().set_option(tcp::no_delay(true));
        beast::flat_buffer buffer;
        while (Clock::now() < until) {
            co_await http::async_write(stream, request, asio::use_awaitable);
            http::response<http::string_body> response;
            co_await http::async_read(stream, buffer, response, asio::use_awaitable);
            if (response.result() != http::status::ok) {
                counters.failed++;
            }
            ++answered;
        }
    } catch (const boost::system::system_error&) {
        // A lost connection counts once and isn't reopened; its earlier answers still enter the
        // total below.
        counters.failed++;
    }
    counters.answered += answered;
}

}  // namespace

ReadFigures run_read_load(std::uint16_t port, const ReadRequest& read, int connections, int threads,
                          double seconds) {
    http::request<http::string_body> request(read.method, read.target, 11);
    request.set(http::field::host, "127.0.0.1");
    if (!read.authorization.empty()) {
        request.set(http::field::authorization, read.authorization);
    }
    if (read.method != http::verb::get) {
        request.set(http::field::content_type, "application/json");
        request.body() = read.body;
    }
    request.keep_alive(true);
    // Derives Content-Length from the body, so it must follow the body assignment.
    request.prepare_payload();

    Counters counters;
    std::vector<std::unique_ptr<asio::io_context>> contexts;
    for (int i = 0; i < threads; ++i) {
        contexts.push_back(std::make_unique<asio::io_context>(1));
    }
    auto started = Clock::now();
    auto until =
        started + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    for (int i = 0; i < connections; ++i) {
        // With 64 connections on 6 threads, the first four contexts get 11 each and the other two
        // 10. Spawning comes before run(), which returns at once when it has no work.
        asio::co_spawn(*contexts[i % threads], repeat(port, request, until, counters), asio::detached);
    }
    {
        // Leaving this scope joins the threads, so request and counters outlive the coroutines
        // that refer to them.
        std::vector<std::jthread> runners;
        for (auto& context : contexts) {
            runners.emplace_back([&context] { context->run(); });
        }
    }
    double elapsed = std::chrono::duration<double>(Clock::now() - started).count();
    return {.requests_per_second = counters.answered / elapsed, .failed = counters.failed};
}

}  // namespace tolvani::bench
