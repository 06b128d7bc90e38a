#pragma once

#include <boost/beast/websocket/stream.hpp>

#include "net/streams.h"
#include "realtime/socket_transport.h"

namespace tolvani {

template <class Stream>
using WebSocketOn = boost::beast::websocket::stream<Stream>;

// A SocketTransport over one kind of stream. Its members are defined in web_socket_transport_impl.h and
// web_socket_transport_reads.h, and compiled for plain TCP and for TLS in files of their own.
template <class Stream>
class WebSocketTransport final : public SocketTransport {
  public:
    explicit WebSocketTransport(WebSocketOn<Stream> stream);

    boost::asio::any_io_executor executor() override;
    void report_control_frames(Socket& socket) override;
    boost::asio::awaitable<boost::beast::error_code> read_some(boost::beast::flat_buffer& buffer,
                                                               std::size_t step) override;
    bool is_message_done() const override;
    void write(std::shared_ptr<Socket> socket, const std::string& text) override;
    void ping(std::shared_ptr<Socket> socket) override;
    void close(std::shared_ptr<Socket> socket, const boost::beast::websocket::close_reason& reason) override;
    void drop() override;

  private:
    WebSocketOn<Stream> stream_;
};

extern template class WebSocketTransport<PlainStream>;
extern template class WebSocketTransport<TlsStream>;

}  // namespace tolvani
