/*
 * Hands each operation to the Beast stream and reports its end to the Socket. write, ping and
 * close move the shared pointer into their completion handler, which keeps the socket alive until
 * written() has been called with the outcome.
 */
#pragma once

// The members of WebSocketTransport but its reads (web_socket_transport_reads.h), for the files that
// compile it for one kind of stream.

#include "realtime/socket.h"
#include "realtime/web_socket_transport.h"

namespace tolvani {

template <class Stream>
WebSocketTransport<Stream>::WebSocketTransport(WebSocketOn<Stream> stream) : stream_(std::move(stream)) {}

template <class Stream>
boost::asio::any_io_executor WebSocketTransport<Stream>::executor() {
    return stream_.get_executor();
}

template <class Stream>
void WebSocketTransport<Stream>::report_control_frames(Socket& socket) {
    // Beast calls this from within a read, so pongs are noticed only while the socket keeps
    // reading. The socket is held by reference and is not kept alive by it.
    stream_.control_callback(
        [&socket](boost::beast::websocket::frame_type, boost::beast::string_view) { socket.heard(); });
}

template <class Stream>
bool WebSocketTransport<Stream>::is_message_done() const {
    return stream_.is_message_done();
}

template <class Stream>
void WebSocketTransport<Stream>::write(std::shared_ptr<Socket> socket, const std::string& text) {
    // The buffer only points at `text` and copies nothing. Beast allows one async_write at a time
    // on a stream, so the next has to wait for written().
    stream_.async_write(boost::asio::buffer(text),
                        [socket = std::move(socket)](boost::beast::error_code error, std::size_t) {
                            socket->written(error);
                        });
}

template <class Stream>
void WebSocketTransport<Stream>::ping(std::shared_ptr<Socket> socket) {
    stream_.async_ping(
        {}, [socket = std::move(socket)](boost::beast::error_code error) { socket->written(error); });
}

template <class Stream>
void WebSocketTransport<Stream>::close(std::shared_ptr<Socket> socket,
                                       const boost::beast::websocket::close_reason& reason) {
    stream_.async_close(
        reason, [socket = std::move(socket)](boost::beast::error_code error) { socket->written(error); });
}

template <class Stream>
void WebSocketTransport<Stream>::drop() {
    // Closes the lowest layer directly, with neither a close frame nor a TLS shutdown. Operations
    // still pending end with an error.
    boost::beast::get_lowest_layer(stream_).close();
}

}  // namespace tolvani
