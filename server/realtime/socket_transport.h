#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket/rfc6455.hpp>
#include <memory>
#include <string>

namespace tolvani {

class Socket;

// The WebSocket beneath a Socket, over plain TCP or over TLS. The library's operations on each kind
// of stream are compiled once, in a file of their own, instead of in every user of the socket.
// Completions call back into the socket given, on its strand.
class SocketTransport {
  public:
    virtual ~SocketTransport() = default;

    virtual boost::asio::any_io_executor executor() = 0;
    // Pongs and the peer's own pings count as signs of life.
    virtual void report_control_frames(Socket& socket) = 0;
    // Reads at most `step` more bytes of the current message into `buffer`.
    virtual boost::asio::awaitable<boost::beast::error_code> read_some(boost::beast::flat_buffer& buffer,
                                                                       std::size_t step) = 0;
    virtual bool is_message_done() const = 0;
    // Each ends with socket->written(error); `text` stays alive until then.
    virtual void write(std::shared_ptr<Socket> socket, const std::string& text) = 0;
    virtual void ping(std::shared_ptr<Socket> socket) = 0;
    virtual void close(std::shared_ptr<Socket> socket,
                       const boost::beast::websocket::close_reason& reason) = 0;
    // Closes the connection beneath the WebSocket.
    virtual void drop() = 0;
};

}  // namespace tolvani
