#pragma once

// WebSocketTransport's reads, apart from its other members: over TLS the two are a heavy compile each.

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "realtime/web_socket_transport.h"

namespace tolvani {

template <class Stream>
boost::asio::awaitable<boost::beast::error_code> WebSocketTransport<Stream>::read_some(
    boost::beast::flat_buffer& buffer, std::size_t step) {
    auto [error, bytes] =
        co_await stream_.async_read_some(buffer, step, boost::asio::as_tuple(boost::asio::use_awaitable));
    co_return error;
}

}  // namespace tolvani
