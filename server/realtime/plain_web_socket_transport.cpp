#include "realtime/web_socket_transport_impl.h"

namespace tolvani {

template class WebSocketTransport<PlainStream>;

}  // namespace tolvani
