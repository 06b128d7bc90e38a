/*
 * Takes a WebSocket from its upgrade request to its end and answers the JSON requests that arrive
 * on it. serve() opens the socket on whichever stream type it is given, and run() registers it,
 * checks its session and reads until it closes. Each text goes through handle(), which parses it,
 * has answer() carry out the request and sends back one envelope, a result or an error.
 * Registration comes before the session check, and run() removes the socket once reading ends.
 */
#include "realtime/realtime_gateway.h"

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

bj::object error_envelope(const ApiError& error) {
    return {{"type", "error"}, {"code", static_cast<int>(error.code())}, {"message", error.message()}};
}

// Direct chats are the one kind there is: stored, with both participants visible.
void check_join_options(const bj::object& request) {
    // Absent options take the supported value, so a request without them passes; only a contrary
    // one, such as "hidden": true, is refused.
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

// handler_ captures this and serves the read loops, so the gateway has to stay in place while a
// socket is being read.
RealtimeGateway::RealtimeGateway(SessionService& sessions, SocketRegistry& sockets, SocketWatch& watch,
                                 ChatHandler& chats, SocketMetrics& metrics)
    : sessions_(sessions),
      sockets_(sockets),
      watch_(watch),
      chats_(chats),
      metrics_(metrics),
      handler_([this](Socket& socket, std::string text) { return handle(socket, std::move(text)); }) {}

RealtimeGateway::UpgradeTarget RealtimeGateway::parse_target(std::string_view target) {
    auto url = boost::urls::parse_origin_form(target);
    if (!url || url->path() != kPath) {
        return {};
    }
    // Only the exact text counts: "?status=true" sets the flag, while "?status=1" or no parameter
    // leaves it false.
    auto status = url->params().find("status");
    return {true, status != url->params().end() && (*status).value == "true"};
}

std::string RealtimeGateway::upgrade_text(const Request& request, const std::string& unread) {
    std::ostringstream head;
    // Writes the request line and header fields back as text, up to the blank line that ends them,
    // so unread follows directly as the next bytes.
    head << request.base();
    return head.str() + unread;
}

websocket::close_code RealtimeGateway::close_code(CloseCode code) {
    return static_cast<websocket::close_code>(code);
}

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

// Returns a refusal as a value instead of throwing. An ApiError is passed on as it is; another
// exception is logged and replaced by a general internal error.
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
    // Reached after a failure as well, since the exception ends in the catch above.
    sockets_.remove(socket);
}

asio::awaitable<void> RealtimeGateway::handle(Socket& socket, std::string text) {
    bj::object reply;
    // Declared outside the try so that an error reply can carry it too:
    // {"request_id":"7","type":"x"} gets an error with request_id "7", while text that does not
    // parse gets one without.
    std::optional<std::string> request_id;
    try {
        bj::object request = json::parse_object(text);
        request_id = json::optional_string(request, "request_id");
        if (!request_id) {
            throw ApiError(StatusCode::kInvalidArgument, "Das Feld „request_id“ fehlt.");
        }
        reply = co_await answer(socket, json::required_string(request, "type"), request);
        // Added here, so answer() returns only the fields of its own result: leave_chat's empty
        // object becomes {"type":"result","request_id":"7"}.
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
        // Charged after the options are checked, so a join refused for them costs no quota, and
        // before the chat service is called.
        sessions_.quota().charge(user_id, Cost::kWrite);
        std::string channel_id =
            co_await chats_.join_direct(user_id, json::required_string(request, "target_user_id"));
        // Runs only once join_direct() has returned, so a join that throws there leaves the
        // socket's channels unchanged.
        socket.join(channel_id);
        co_return bj::object{{"channel_id", channel_id}};
    }
    if (type == "leave_chat") {
        // Changes this socket alone; the chat service is not called.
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
