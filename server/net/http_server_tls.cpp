/*
 * Compiles the HTTP conversation for TLS streams, as the extern template in http_server.h expects.
 */
#include "net/http_server_conversation.h"

namespace tolvani {

template boost::asio::awaitable<std::optional<HttpServer::UpgradeRequest>> HttpServer::converse(
    TlsStream& stream, boost::asio::ip::address peer, OpenConnections::Connection& connection);

}  // namespace tolvani
