/*
 * Compiles the handshake step for TLS, which the upgrade over TLS links against.
 */
#include "realtime/realtime_gateway_open.h"

namespace tolvani {

template boost::asio::awaitable<boost::beast::error_code> RealtimeGateway::accept(
    WebSocketOn<TlsStream>& stream, const Request& request, const std::string& unread);

}  // namespace tolvani
