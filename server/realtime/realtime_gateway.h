#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/json.hpp>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "auth/session_service.h"
#include "net/http.h"
#include "net/streams.h"
#include "realtime/chat_handler.h"
#include "realtime/socket.h"
#include "realtime/socket_registry.h"
#include "realtime/socket_watch.h"
#include "realtime/web_socket_transport.h"

namespace tolvani {

// The realtime endpoint GET /v1/socket: authenticates the upgrade, keeps the socket in the registry
// while it is up, and answers its requests (join, leave and write chats). Bad envelopes get an error
// envelope and leave the socket open.
class RealtimeGateway {
  public:
    static constexpr std::string_view kPath = "/v1/socket";

    RealtimeGateway(SessionService& sessions, SocketRegistry& sockets, SocketWatch& watch, ChatHandler& chats,
                    SocketMetrics& metrics);

    // The HTTP server's upgrade handler.
    boost::asio::awaitable<void> serve(AnyStream&& stream, Request request, std::string client,
                                       std::string unread);

  private:
    static constexpr auto kHandshakeTimeout = std::chrono::seconds(10);
    // For the close handshake and the connection's end after it: a peer that answers the close but leaves
    // its end open would otherwise hold the socket, and a draining node, for the opening's timeout.
    static constexpr auto kCloseHandshakeTimeout = std::chrono::seconds(2);
    // The library reads an upgrade request, and what came after it, through a buffer of this size (its
    // private tcp_frame_size).
    static constexpr std::size_t kUpgradeReadBuffer = 1536;

    struct UpgradeTarget {
        bool known = false;
        bool shows_status = false;
    };

    // Who the upgrade request's token names, or why it is refused.
    struct Admission {
        std::optional<Caller> caller;
        std::optional<ApiError> refused;
    };

    static UpgradeTarget parse_target(std::string_view target);
    // The upgrade request as sent, and what came after it.
    static std::string upgrade_text(const Request& request, const std::string& unread);
    static boost::beast::websocket::close_code close_code(CloseCode code);

    // The socket once upgraded and admitted; none when refused. What the upgrade took is freed when it
    // returns, as the socket may live for hours. Defined in realtime_gateway_open.h and compiled for
    // plain TCP and for TLS in files of their own.
    template <class Stream>
    boost::asio::awaitable<std::shared_ptr<Socket>> open(Stream stream, Request request, std::string client,
                                                         std::string unread);
    // Completes the upgrade; what the peer sent past the request is kept for the socket's first reads.
    template <class Stream>
    static boost::asio::awaitable<boost::beast::error_code> accept(WebSocketOn<Stream>& stream,
                                                                   const Request& request,
                                                                   const std::string& unread);
    boost::asio::awaitable<Admission> admit(const Request& request);
    template <class Stream>
    static boost::asio::awaitable<void> refuse(WebSocketOn<Stream>& stream, const ApiError& error);
    // Keeps the socket in the registry while it is up.
    boost::asio::awaitable<void> run(std::shared_ptr<Socket> socket);
    boost::asio::awaitable<void> handle(Socket& socket, std::string text);
    boost::asio::awaitable<boost::json::object> answer(Socket& socket, const std::string& type,
                                                       const boost::json::object& request);
    template <class Stream>
    static void configure(WebSocketOn<Stream>& stream);
    template <class Stream>
    static void hold_writes(WebSocketOn<Stream>& stream, bool hold);

    SessionService& sessions_;
    SocketRegistry& sockets_;
    SocketWatch& watch_;
    ChatHandler& chats_;
    SocketMetrics& metrics_;
    Socket::Handler handler_;
};

extern template boost::asio::awaitable<std::shared_ptr<Socket>> RealtimeGateway::open(PlainStream stream,
                                                                                      Request request,
                                                                                      std::string client,
                                                                                      std::string unread);
extern template boost::asio::awaitable<std::shared_ptr<Socket>> RealtimeGateway::open(TlsStream stream,
                                                                                      Request request,
                                                                                      std::string client,
                                                                                      std::string unread);

}  // namespace tolvani
