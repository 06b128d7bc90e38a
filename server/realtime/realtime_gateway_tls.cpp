/*
 * Compiles the upgrade over TLS; the accept and refuse steps it awaits are only declared extern
 * here and link from instantiations of their own.
 */
#include "realtime/realtime_gateway_open.h"

namespace tolvani {

template boost::asio::awaitable<std::shared_ptr<Socket>> RealtimeGateway::open(TlsStream stream,
                                                                               Request request,
                                                                               std::string client,
                                                                               std::string unread);

}  // namespace tolvani
