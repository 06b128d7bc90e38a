#include "realtime/realtime_gateway.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/url/parse.hpp>
#include <sstream>

#include "core/json.h"
#include "core/log.h"
#include "core/timestamp.h"
#include "net/credentials.h"

namespace tolvani {
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace bj = boost::json;

namespace {

constexpr auto kHandshakeTimeout = std::chrono::seconds(10);
// For the close handshake and the connection's end after it: a peer that answers the close but leaves
// its end open would otherwise hold the socket, and a draining node, for the opening's timeout.
constexpr auto kCloseHandshakeTimeout = std::chrono::seconds(2);
websocket::close_code close_code(CloseCode code) {
    return static_cast<websocket::close_code>(code);
}
constexpr auto tuple_awaitable = asio::as_tuple(asio::use_awaitable);

struct UpgradeTarget {
    bool known = false;
    bool shows_status = false;
};

UpgradeTarget parse_target(std::string_view target) {
    auto url = boost::urls::parse_origin_form(target);
    if (!url || url->path() != RealtimeGateway::kPath) {
        return {};
    }
    auto status = url->params().find("status");
    return {true, status != url->params().end() && (*status).value == "true"};
}

// The library reads an upgrade request, and what came after it, through a buffer of this size (its
// private tcp_frame_size).
constexpr std::size_t kUpgradeReadBuffer = 1536;

// The upgrade request as sent, and what came after it.
std::string upgrade_text(const Request& request, const std::string& unread) {
    std::ostringstream head;
    head << request.base();
    return head.str() + unread;
}

bj::object error_envelope(const ApiError& error) {
    return {{"type", "error"}, {"code", static_cast<int>(error.code())}, {"message", error.message()}};
}

// Direct chats are the one kind there is: stored, with both participants visible.
void check_join_options(const bj::object& request) {
    if (json::optional_string(request, "kind").value_or("direct") != "direct") {
        throw ApiError(StatusCode::kInvalidArgument, "Nur Direktchats werden unterstützt.");
    }
    if (!json::optional_bool(request, "persistent", true)) {
        throw ApiError(StatusCode::kInvalidArgument, "Chats werden immer gespeichert.");
    }
    if (json::optional_bool(request, "hidden", false)) {
        throw ApiError(StatusCode::kInvalidArgument, "Verborgene Teilnahme wird nicht unterstützt.");
    }
}

}  // namespace

RealtimeGateway::RealtimeGateway(SessionService& sessions, SocketRegistry& sockets, SocketWatch& watch,
                                 ChatHandler& chats, SocketMetrics& metrics)
    : sessions_(sessions),
      sockets_(sockets),
      watch_(watch),
      chats_(chats),
      metrics_(metrics),
      handler_([this](Socket& socket, std::string text) { return handle(socket, std::move(text)); }) {}

template <class Stream>
void RealtimeGateway::configure(WebSocketOn<Stream>& stream) {
    // Socket::keep_alive watches for silence: the library's own idle timeout would drop the connection
    // without a close frame.
    stream.set_option(
        websocket::stream_base::timeout{kHandshakeTimeout, websocket::stream_base::none(), false});
    // Socket reads in steps and refuses messages over its own limit with a reason; this is the backstop
    // for a single frame that claims to be huge.
    stream.read_message_max(4 * Socket::kMaxMessageBytes);
    // The library names itself and its version in the upgrade answer unless a Server field is set.
    stream.set_option(websocket::stream_base::decorator(
        [](websocket::response_type& response) { response.set(http::field::server, "tolvani"); }));
}

namespace {

template <class Stream>
void hold_writes(WebSocketOn<Stream>& stream, bool hold) {
    const int cork = hold ? 1 : 0;
    setsockopt(beast::get_lowest_layer(stream).socket().native_handle(), IPPROTO_TCP, TCP_CORK, &cork,
               sizeof(cork));
}

}  // namespace

asio::awaitable<void> RealtimeGateway::serve(AnyStream&& stream, Request request, std::string client,
                                             std::string unread) {
    std::shared_ptr<Socket> socket = co_await std::visit(
        [&](auto& plain_or_tls) {
            return open(std::move(plain_or_tls), std::move(request), std::move(client), std::move(unread));
        },
        stream);
    if (socket) {
        co_await run(std::move(socket));
    }
}

template <class Stream>
asio::awaitable<beast::error_code> RealtimeGateway::accept(WebSocketOn<Stream>& stream,
                                                           const Request& request,
                                                           const std::string& unread) {
    if (unread.empty()) {
        auto [error] = co_await stream.async_accept(request, tuple_awaitable);
        co_return error;
    }
    // The library keeps what follows a request only when it reads the request itself.
    std::string received = upgrade_text(request, unread);
    auto [error] = co_await stream.async_accept(asio::buffer(received), tuple_awaitable);
    co_return error;
}

template <class Stream>
asio::awaitable<std::shared_ptr<Socket>> RealtimeGateway::open(Stream stream, Request request,
                                                               std::string client, std::string unread) {
    UpgradeTarget target = parse_target(request.target());
    std::optional<ApiError> unservable;
    if (!target.known) {
        unservable = ApiError(StatusCode::kNotFound, "Diese Adresse gibt es auf dem Server nicht.");
    } else if (!unread.empty() && upgrade_text(request, unread).size() > kUpgradeReadBuffer) {
        unservable = ApiError(StatusCode::kInvalidArgument,
                              "Vor der Antwort auf den Verbindungsaufbau kamen zu viele Daten.");
    }
    if (unservable) {
        Response response = error_response(request, *unservable);
        response.keep_alive(false);
        co_await http::async_write(stream, response, tuple_awaitable);
        co_return nullptr;
    }
    Admission admission = co_await admit(request);
    WebSocketOn<Stream> websocket_stream(std::move(stream));
    configure(websocket_stream);
    if (admission.refused) {
        // The upgrade answer and the close leave in one segment, so that the app reads them together
        // and never takes the refused socket for an open one (the socket sends small writes at once).
        hold_writes(websocket_stream, true);
    }
    beast::error_code accept_error = co_await accept(websocket_stream, request, unread);
    if (accept_error) {
        co_return nullptr;
    }
    websocket_stream.set_option(
        websocket::stream_base::timeout{kCloseHandshakeTimeout, websocket::stream_base::none(), false});
    if (admission.refused) {
        co_await refuse(websocket_stream, *admission.refused);
        hold_writes(websocket_stream, false);
        co_return nullptr;
    }
    auto socket =
        std::make_shared<Socket>(std::make_unique<WebSocketTransport<Stream>>(std::move(websocket_stream)),
                                 *admission.caller, target.shows_status, metrics_);
    log::with_fields(log::realtime(), spdlog::level::debug,
                     {{"user_id", admission.caller->user_id}, {"client_address", client}},
                     "user {} connected from {}", admission.caller->user_id, client);
    co_return socket;
}

asio::awaitable<RealtimeGateway::Admission> RealtimeGateway::admit(const Request& request) {
    Admission admission;
    try {
        admission.caller = co_await sessions_.authenticate(bearer_token(request));
    } catch (const ApiError& error) {
        admission.refused = error;
    } catch (const std::exception& error) {
        log::realtime().error("cannot check a token: {}", error.what());
        admission.refused = internal_error();
    }
    co_return admission;
}

template <class Stream>
asio::awaitable<void> RealtimeGateway::refuse(WebSocketOn<Stream>& stream, const ApiError& error) {
    // The app tells a refused token from a lost connection by this code and ends the session.
    websocket::close_reason reason(close_code(close_code_for(error.code())));
    reason.reason = std::string(error.message());
    co_await stream.async_close(reason, tuple_awaitable);
}

asio::awaitable<void> RealtimeGateway::run(std::shared_ptr<Socket> socket) {
    if (!sockets_.add(socket)) {
        socket->close(close_code(CloseCode::kTooManySockets),
                      "Zu viele offene Verbindungen für dieses Konto.");
        // Lets the close handshake finish; what arrives meanwhile is not answered.
        co_await socket->read_loop([](Socket&, std::string) -> asio::awaitable<void> { co_return; });
        co_return;
    }
    try {
        // A revocation published before the socket was registered missed it; later ones reach it, and the
        // node's periodic check of all sessions stands behind them.
        co_await watch_.check_session(*socket);
        co_await socket->read_loop(handler_);
    } catch (const std::exception& error) {
        log::with_fields(log::realtime(), spdlog::level::err, {{"user_id", socket->caller().user_id}},
                         "socket of user {} failed: {}", socket->caller().user_id, error.what());
    }
    sockets_.remove(socket);
}

asio::awaitable<void> RealtimeGateway::handle(Socket& socket, std::string text) {
    bj::object reply;
    std::optional<std::string> request_id;
    try {
        bj::object request = json::parse_object(text);
        request_id = json::optional_string(request, "request_id");
        if (!request_id) {
            throw ApiError(StatusCode::kInvalidArgument, "Das Feld „request_id“ fehlt.");
        }
        reply = co_await answer(socket, json::required_string(request, "type"), request);
        reply["type"] = "result";
    } catch (const ApiError& error) {
        reply = error_envelope(error);
    } catch (const std::exception& error) {
        log::with_fields(log::realtime(), spdlog::level::err, {{"user_id", socket.caller().user_id}},
                         "request of user {} failed: {}", socket.caller().user_id, error.what());
        reply = error_envelope(internal_error());
    }
    if (request_id) {
        reply["request_id"] = *request_id;
    }
    socket.send(std::make_shared<const std::string>(bj::serialize(reply)));
}

asio::awaitable<bj::object> RealtimeGateway::answer(Socket& socket, const std::string& type,
                                                    const bj::object& request) {
    const std::string& user_id = socket.caller().user_id;
    if (type == "join_chat") {
        check_join_options(request);
        sessions_.quota().charge(user_id, Cost::kWrite);
        std::string channel_id =
            co_await chats_.join_direct(user_id, json::required_string(request, "target_user_id"));
        socket.join(channel_id);
        co_return bj::object{{"channel_id", channel_id}};
    }
    if (type == "leave_chat") {
        socket.leave(json::required_string(request, "channel_id"));
        co_return bj::object();
    }
    if (type == "write_chat") {
        ChatMessageRow message = co_await chats_.write(user_id, json::required_string(request, "channel_id"),
                                                       json::required_string(request, "content"));
        co_return bj::object{{"message_id", message.id},
                             {"channel_id", message.channel_id},
                             {"create_time", iso8601_utc(message.created_at)}};
    }
    throw ApiError(StatusCode::kInvalidArgument, "Unbekannte Anfrage „" + type + "“.");
}

}  // namespace tolvani
