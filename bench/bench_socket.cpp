/*
 * Runs a WebSocket connection as coroutines that report network failures by their result or by
 * ending. connect() must succeed first; then read_loop() can wait for messages while send()
 * writes, until close() or a lost connection ends the pending read with an error.
 */
#include "bench_socket.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/buffers_to_string.hpp>

namespace tolvani::bench {
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;

namespace {

constexpr auto tuple_awaitable = asio::as_tuple(asio::use_awaitable);

}  // namespace

asio::awaitable<bool> BenchSocket::connect(std::uint16_t port, std::string token) {
    asio::ip::tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), port);
    auto [connect_error] = co_await stream_.next_layer().async_connect(endpoint, tuple_awaitable);
    if (connect_error) {
        co_return false;
    }
    stream_.next_layer().socket().set_option(asio::ip::tcp::no_delay(true));
    // Set before the handshake, because the decorator edits the upgrade request that the handshake
    // sends.
    stream_.set_option(websocket::stream_base::decorator([token](websocket::request_type& request) {
        request.set(beast::http::field::authorization, "Bearer " + token);
    }));
    auto [handshake_error] =
        co_await stream_.async_handshake("127.0.0.1", "/v1/socket?status=true", tuple_awaitable);
    co_return !handshake_error;
}

asio::awaitable<void> BenchSocket::read_loop(const OnText& on_text) {
    for (;;) {
        auto [error, bytes] = co_await stream_.async_read(buffer_, tuple_awaitable);
        if (error) {
            co_return;
        }
        std::string text = beast::buffers_to_string(buffer_.data());
        // async_read appends to the buffer, so without this the next message would arrive with
        // this one in front.
        buffer_.clear();
        on_text(text);
    }
}

// The text is taken by value so that it lives in the coroutine until the write is done. Beast
// allows one write at a time, so await each call before the next.
asio::awaitable<bool> BenchSocket::send(std::string text) {
    auto [error, bytes] = co_await stream_.async_write(asio::buffer(text), tuple_awaitable);
    co_return !error;
}

asio::awaitable<void> BenchSocket::close() {
    co_await stream_.async_close(websocket::close_code::normal, tuple_awaitable);
}

}  // namespace tolvani::bench
