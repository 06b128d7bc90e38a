/*
 * Compiles the closing of a refused TLS socket, which the upgrade links against.
 */
#include "realtime/realtime_gateway_open.h"

namespace tolvani {

template boost::asio::awaitable<void> RealtimeGateway::refuse(WebSocketOn<TlsStream>& stream,
                                                              const ApiError& error);

}  // namespace tolvani
