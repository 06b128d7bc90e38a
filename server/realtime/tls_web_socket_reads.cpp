/*
 * Instantiates read_some for TLS, which the TLS transport's other file leaves undefined.
 */
#include "realtime/web_socket_transport_reads.h"

namespace tolvani {

template boost::asio::awaitable<boost::beast::error_code> WebSocketTransport<TlsStream>::read_some(
    boost::beast::flat_buffer& buffer, std::size_t step);

}  // namespace tolvani
