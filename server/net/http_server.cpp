#include "net/http_server.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "core/log.h"

namespace tolvani {
namespace asio = boost::asio;
using asio::ip::tcp;

namespace {

constexpr auto tuple_awaitable = asio::as_tuple(asio::use_awaitable);
constexpr auto kAcceptWarningInterval = std::chrono::seconds(10);

std::string path_of(std::string_view target) {
    return std::string(target.substr(0, target.find('?')));
}

// A shed connection gets this long to take its answer.
constexpr auto kShedTimeout = std::chrono::seconds(5);
// A TLS handshake holds a connection's place: it gets a short time of its own, not the idle timeout.
constexpr auto kTlsHandshakeTimeout = std::chrono::seconds(5);
// A peer that does not answer the server's TLS close is not waited for long.
constexpr auto kTlsCloseTimeout = std::chrono::seconds(1);

template <class Socket>
asio::ip::address address_of(const Socket& socket) {
    boost::system::error_code error;
    return socket.remote_endpoint(error).address();
}

// A connection ended by stop() unwinds with operation_aborted: not a failure.
void log_failure(std::exception_ptr failure) {
    if (!failure) {
        return;
    }
    try {
        std::rethrow_exception(failure);
    } catch (const boost::system::system_error& error) {
        if (error.code() != asio::error::operation_aborted) {
            log::http().error("connection failed: {}", error.what());
        }
    } catch (const std::exception& error) {
        log::http().error("connection failed: {}", error.what());
    }
}

}  // namespace

std::string HttpServer::forwarded_for(const Request& request) {
    std::string hops;
    for (auto [field, end] = request.equal_range("X-Forwarded-For"); field != end; ++field) {
        hops += (hops.empty() ? "" : ",") + std::string(field->value());
    }
    return hops;
}

asio::awaitable<void> HttpServer::end_connection(PlainStream& stream) {
    boost::system::error_code ignored;
    stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
    co_return;
}

asio::awaitable<void> HttpServer::end_connection(TlsStream& stream) {
    stream.next_layer().expires_after(kTlsCloseTimeout);
    co_await stream.async_shutdown(tuple_awaitable);
    co_await end_connection(stream.next_layer());
}

Response HttpServer::shutting_down() {
    return closing_answer(
        http::status::service_unavailable,
        ApiError(StatusCode::kUnavailable,
                 "Der Server wird gerade beendet. Bitte verbinde dich gleich noch einmal."));
}

HttpServer::HttpServer(asio::io_context& io, const Router& router, UpgradeHandler upgrade, HttpLimits limits,
                       const TlsCertificates* tls)
    : io_(io),
      router_(router),
      upgrade_(std::move(upgrade)),
      access_log_(router),
      tls_(tls),
      acceptor_(asio::make_strand(io)),
      limits_(ConnectionLimits::descriptor_budget(limits.max_connections), limits.connections_per_address),
      reader_(limits.idle_timeout),
      trusted_proxies_(std::move(limits.trusted_proxies)) {}

std::uint16_t HttpServer::listen(const std::string& address, std::uint16_t port) {
    tcp::endpoint endpoint(asio::ip::make_address(address), port);
    acceptor_.open(endpoint.protocol());
    acceptor_.set_option(asio::socket_base::reuse_address(true));
    acceptor_.bind(endpoint);
    acceptor_.listen(asio::socket_base::max_listen_connections);
    asio::co_spawn(acceptor_.get_executor(), accept_loop(), asio::detached);
    return acceptor_.local_endpoint().port();
}

void HttpServer::close_acceptor() {
    // On the acceptor's strand: the accept loop uses it there.
    asio::post(acceptor_.get_executor(), [this] {
        boost::system::error_code ignored;
        acceptor_.close(ignored);
    });
}

void HttpServer::drain() {
    draining_ = true;
    close_acceptor();
}

void HttpServer::close_idle(std::chrono::milliseconds idle_for) {
    connections_.end_idle(idle_for);
}

void HttpServer::stop() {
    close_acceptor();
    connections_.end_all();
}

asio::awaitable<void> HttpServer::accept_loop() {
    while (acceptor_.is_open()) {
        auto [error, socket] = co_await acceptor_.async_accept(asio::make_strand(io_), tuple_awaitable);
        if (error == asio::error::operation_aborted) {
            co_return;
        }
        if (error) {
            // Out of file descriptors and the like: wait a moment instead of spinning.
            auto now = std::chrono::steady_clock::now();
            if (now - last_accept_warning_ >= kAcceptWarningInterval) {
                log::http().warn("accept failed: {}", error.message());
                last_accept_warning_ = now;
            }
            asio::steady_timer pause(io_, std::chrono::milliseconds(50));
            co_await pause.async_wait(tuple_awaitable);
            continue;
        }
        // Answers and realtime frames are small writes: without this, a second one waits for the
        // peer's delayed acknowledgement of the first.
        boost::system::error_code ignored;
        socket.set_option(tcp::no_delay(true), ignored);
        asio::ip::address peer = address_of(socket);
        std::optional<ConnectionLimits::Ticket> ticket =
            limits_.admit(peer.to_string(), !trusted_proxies_.trusts(peer));
        if (!ticket && tls_) {
            // The busy answer would cost a handshake first: an outsider could hold descriptors with it.
            continue;  // the socket closes here
        }
        start_connection(std::move(socket), std::move(ticket));
    }
}

void HttpServer::start_connection(tcp::socket socket, std::optional<ConnectionLimits::Ticket> ticket) {
    auto executor = socket.get_executor();
    std::shared_ptr<OpenConnections::Connection> connection = connections_.add(executor);
    if (!connection) {
        return;  // stopping
    }
    auto work = ticket ? serve(std::move(socket), std::move(*ticket), *connection) : shed(std::move(socket));
    auto cancellable_by = connection->cancel.slot();
    asio::co_spawn(
        executor, std::move(work),
        asio::bind_cancellation_slot(cancellable_by, [this, connection](std::exception_ptr failure) {
            log_failure(failure);
            connections_.remove(connection);
        }));
}

asio::awaitable<std::optional<AnyStream>> HttpServer::open_stream(tcp::socket socket,
                                                                  asio::ssl::context* tls) {
    if (!tls) {
        co_return AnyStream(std::in_place_type<PlainStream>, std::move(socket));
    }
    TlsStream stream(std::move(socket), *tls);
    stream.next_layer().expires_after(kTlsHandshakeTimeout);
    auto [error] = co_await stream.async_handshake(asio::ssl::stream_base::server, tuple_awaitable);
    if (error) {
        log::http().debug("TLS handshake failed: {}", error.message());
        co_return std::nullopt;
    }
    co_return AnyStream(std::move(stream));
}

asio::awaitable<void> HttpServer::shed(tcp::socket socket) {
    PlainStream stream(std::move(socket));
    stream.expires_after(kShedTimeout);
    Response response =
        closing_answer(http::status::service_unavailable,
                       ApiError(StatusCode::kUnavailable,
                                "Der Server ist ausgelastet. Bitte versuche es gleich noch einmal."));
    co_await http::async_write(stream, response, tuple_awaitable);
    co_await end_connection(stream);
}

asio::awaitable<void> HttpServer::serve(tcp::socket socket, [[maybe_unused]] ConnectionLimits::Ticket ticket,
                                        OpenConnections::Connection& connection) {
    asio::ip::address peer = address_of(socket);
    // Held for the connection's life: a reload replaces the server's context, not this one.
    std::shared_ptr<asio::ssl::context> context = tls_ ? tls_->current() : nullptr;
    std::optional<AnyStream> stream = co_await open_stream(std::move(socket), context.get());
    if (!stream) {
        co_return;
    }
    // An upgraded connection lives on in the handler for hours: the conversation's buffers and frame
    // are gone by then, and the stream is not moved again on its way there.
    std::optional<UpgradeRequest> upgrade = co_await std::visit(
        [&](auto& plain_or_tls) { return converse(plain_or_tls, peer, connection); }, *stream);
    if (upgrade) {
        co_await upgrade_(std::move(*stream), std::move(upgrade->request), std::move(upgrade->client),
                          std::move(upgrade->unread));
    }
}

asio::awaitable<Response> HttpServer::answer(const Request& request, const std::string& client) const {
    auto started = std::chrono::steady_clock::now();
    Response response;
    RequestContext context{request, client, {}, {}, RequestContext::kNoRoute, {}};
    try {
        response = co_await router_.dispatch(context);
    } catch (const ApiError& error) {
        response = error_response(request, error);
    } catch (const std::exception& error) {
        // The path without its query string, which may carry what the log must not hold.
        log::http().error("{} {}: {}", std::string(request.method_string()), path_of(request.target()),
                          error.what());
        response = error_response(request, internal_error());
    }
    auto took = std::chrono::steady_clock::now() - started;
    if (observer_) {
        observer_(context, response.result_int(), took);
    }
    access_log_.record(context, response.result_int(), took);
    co_return response;
}

}  // namespace tolvani
