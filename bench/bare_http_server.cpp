/*
 * Forks a child that serves HTTP on a loopback port chosen by the kernel and reports that port to
 * the parent through a pipe. The constructor waits for the port, which is sent once the acceptor
 * is listening, so clients can connect at once. One coroutine accepts connections and starts
 * another for each.
 */
#include "bare_http_server.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http.hpp>
#include <stdexcept>
#include <thread>
#include <vector>

namespace tolvani::bench {
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using asio::ip::tcp;

namespace {

// About the size of an account's answer.
constexpr const char* kAnswer =
    R"({"user":{"id":"0123456789abcdef0123456789abcdef","username":"anna","display_name":"Anna",)"
    R"("avatar":"fox","online":true},"email":"anna@bench.example"})";

asio::awaitable<void> answer(tcp::socket socket) {
    beast::tcp_stream stream(std::move(socket));
    // Kept across requests, because a read may take in the first bytes of the next request, which
    // the following read then needs.
    beast::flat_buffer buffer;
    try {
        for (;;) {
            http::request<http::string_body> request;
            co_await http::async_read(stream, buffer, request, asio::use_awaitable);
            http::response<http::string_body> response(http::status::ok, request.version());
            response.set(http::field::content_type, "application/json");
            response.keep_alive(request.keep_alive());
            response.body() = kAnswer;
            // Sets Content-Length from the body, so the client knows where this answer ends on a
            // connection that stays open.
            response.prepare_payload();
            co_await http::async_write(stream, response, asio::use_awaitable);
            if (!response.keep_alive()) {
                break;
            }
        }
    } catch (const boost::system::system_error&) {
        // The load generator closed the connection.
    }
}

asio::awaitable<void> accept(tcp::acceptor& acceptor) {
    for (;;) {
        tcp::socket socket = co_await acceptor.async_accept(asio::use_awaitable);
        socket.set_option(tcp::no_delay(true));
        asio::co_spawn(socket.get_executor(), answer(std::move(socket)), asio::detached);
    }
}

// Leaves through _exit, so the child neither returns into the code that made the object nor runs
// the exit handlers it inherited.
[[noreturn]] void serve(int threads, int port_pipe) {
    asio::io_context io(threads);
    tcp::acceptor acceptor(io, {asio::ip::make_address("127.0.0.1"), 0});
    std::uint16_t port = acceptor.local_endpoint().port();
    if (write(port_pipe, &port, sizeof port) != sizeof port) {
        _exit(1);
    }
    close(port_pipe);
    asio::co_spawn(io, accept(acceptor), asio::detached);
    std::vector<std::jthread> runners;
    // Starts at 1 because the calling thread also runs io: 4 threads means 3 runners and this one.
    for (int i = 1; i < threads; ++i) {
        runners.emplace_back([&io] { io.run(); });
    }
    io.run();
    _exit(0);
}

}  // namespace

BareHttpServer::BareHttpServer(int threads) {
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) {
        throw std::runtime_error("pipe failed");
    }
    pid_ = fork();
    if (pid_ < 0) {
        throw std::runtime_error("fork failed");
    }
    if (pid_ == 0) {
        close(pipe_ends[0]);
        serve(threads, pipe_ends[1]);
    }
    // The parent drops its writing end before it reads; otherwise a child that dies early would
    // not show as end of file and the read would block.
    close(pipe_ends[1]);
    ssize_t read_bytes = read(pipe_ends[0], &port_, sizeof port_);
    close(pipe_ends[0]);
    if (read_bytes != sizeof port_) {
        throw std::runtime_error("the bare HTTP server did not start");
    }
}

BareHttpServer::~BareHttpServer() {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
}

}  // namespace tolvani::bench
