/*
 * Explicitly instantiates WebSocketTransport for PlainStream, so its member definitions are
 * emitted here.
 */
#include "realtime/web_socket_transport_impl.h"
#include "realtime/web_socket_transport_reads.h"

namespace tolvani {

template class WebSocketTransport<PlainStream>;

}  // namespace tolvani
