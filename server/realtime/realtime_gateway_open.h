#pragma once

// RealtimeGateway's upgrade over one kind of stream, for the files that compile it for plain TCP and
// for TLS: each is a heavy compile of the library's handshake and close.

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/http/write.hpp>

#include "core/log.h"
#include "realtime/realtime_gateway.h"

namespace tolvani {

template <class Stream>
void RealtimeGateway::configure(WebSocketOn<Stream>& stream) {
    namespace websocket = boost::beast::websocket;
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

template <class Stream>
void RealtimeGateway::hold_writes(WebSocketOn<Stream>& stream, bool hold) {
    const int cork = hold ? 1 : 0;
    setsockopt(boost::beast::get_lowest_layer(stream).socket().native_handle(), IPPROTO_TCP, TCP_CORK, &cork,
               sizeof(cork));
}

template <class Stream>
boost::asio::awaitable<boost::beast::error_code> RealtimeGateway::accept(WebSocketOn<Stream>& stream,
                                                                         const Request& request,
                                                                         const std::string& unread) {
    constexpr auto tuple_awaitable = boost::asio::as_tuple(boost::asio::use_awaitable);
    if (unread.empty()) {
        auto [error] = co_await stream.async_accept(request, tuple_awaitable);
        co_return error;
    }
    // The library keeps what follows a request only when it reads the request itself.
    std::string received = upgrade_text(request, unread);
    auto [error] = co_await stream.async_accept(boost::asio::buffer(received), tuple_awaitable);
    co_return error;
}

template <class Stream>
boost::asio::awaitable<std::shared_ptr<Socket>> RealtimeGateway::open(Stream stream, Request request,
                                                                      std::string client,
                                                                      std::string unread) {
    namespace websocket = boost::beast::websocket;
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
        co_await http::async_write(stream, response, boost::asio::as_tuple(boost::asio::use_awaitable));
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
    boost::beast::error_code accept_error = co_await accept(websocket_stream, request, unread);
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

template <class Stream>
boost::asio::awaitable<void> RealtimeGateway::refuse(WebSocketOn<Stream>& stream, const ApiError& error) {
    // The app tells a refused token from a lost connection by this code and ends the session.
    boost::beast::websocket::close_reason reason(close_code(close_code_for(error.code())));
    reason.reason = std::string(error.message());
    co_await stream.async_close(reason, boost::asio::as_tuple(boost::asio::use_awaitable));
}

// Over TLS the handshake and the close are a heavy compile each: each has a file of its own.
extern template boost::asio::awaitable<boost::beast::error_code> RealtimeGateway::accept(
    WebSocketOn<TlsStream>& stream, const Request& request, const std::string& unread);
extern template boost::asio::awaitable<void> RealtimeGateway::refuse(WebSocketOn<TlsStream>& stream,
                                                                     const ApiError& error);

}  // namespace tolvani
