#pragma once

// HttpServer's conversation over one kind of stream, for the files that compile it for plain TCP and
// for TLS.

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket/rfc6455.hpp>

#include "net/http_server.h"

namespace tolvani {

template <class Stream>
boost::asio::awaitable<std::optional<HttpServer::UpgradeRequest>> HttpServer::converse(
    Stream& stream, boost::asio::ip::address peer, OpenConnections::Connection& connection) {
    constexpr auto tuple_awaitable = boost::asio::as_tuple(boost::asio::use_awaitable);
    boost::beast::flat_buffer buffer;
    ++open_http_;
    struct Release {
        std::atomic<std::size_t>* open;
        ~Release() {
            if (open) {
                --*open;
            }
        }
    } release{&open_http_};
    for (;;) {
        ReadRequest read = co_await read_next(stream, buffer, connection);
        if (read.refusal) {
            co_await http::async_write(stream, *read.refusal, tuple_awaitable);
            break;
        }
        if (!read.request) {
            break;
        }
        Request request = std::move(*read.request);
        std::string client = trusted_proxies_.client_address(peer, forwarded_for(request));
        if (boost::beast::websocket::is_upgrade(request) && upgrade_) {
            if (draining_) {
                // The sockets are being closed with 1001: a new one would never hear of it.
                co_await http::async_write(stream, shutting_down(), tuple_awaitable);
                break;
            }
            boost::beast::get_lowest_layer(stream).expires_never();
            co_return UpgradeRequest{std::move(request), std::move(client),
                                     boost::beast::buffers_to_string(buffer.data())};
        }
        // Read before answering: a connection kept alive after the drain began gets one more answer.
        const bool drained = draining_;
        Response response = co_await answer(request, client);
        if (drained) {
            response.keep_alive(false);
        }
        auto [write_error, written_bytes] = co_await http::async_write(stream, response, tuple_awaitable);
        if (write_error || !response.keep_alive()) {
            break;
        }
    }
    co_await end_connection(stream);
    co_return std::nullopt;
}

template <class Stream>
boost::asio::awaitable<ReadRequest> HttpServer::read_next(Stream& stream, boost::beast::flat_buffer& buffer,
                                                          OpenConnections::Connection& connection) const {
    OpenConnections::Waiting waiting(connection, buffer);
    co_return co_await reader_.read(stream, buffer);
}

}  // namespace tolvani
