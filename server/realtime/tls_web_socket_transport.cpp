// Its reads are compiled in tls_web_socket_reads.cpp.
#include "realtime/web_socket_transport_impl.h"

namespace tolvani {

template class WebSocketTransport<TlsStream>;

}  // namespace tolvani
