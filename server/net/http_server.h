#pragma once

#include <atomic>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <functional>
#include <string>

#include "net/access_log.h"
#include "net/connection_limits.h"
#include "net/open_connections.h"
#include "net/request_reader.h"
#include "net/router.h"
#include "net/streams.h"
#include "net/tls_certificates.h"
#include "net/trusted_proxies.h"

namespace tolvani {

// Takes over a connection whose request asks for a WebSocket upgrade, moving the stream out of
// `stream`, which lives until the handler's coroutine ends; `unread` is what the peer sent right behind
// the request.
using UpgradeHandler = std::function<boost::asio::awaitable<void>(AnyStream&& stream, Request request,
                                                                  std::string client, std::string unread)>;

// Hears of every request the router answered: its context (with the index of its route, or
// RequestContext::kNoRoute when none matched), the status and how long the answer took. Runs on the
// connection's thread.
using AnswerObserver = std::function<void(const RequestContext& context, unsigned status,
                                          std::chrono::steady_clock::duration took)>;

struct HttpLimits {
    std::size_t max_connections = 0;  // 0: as many as the open-file limit allows
    std::size_t connections_per_address = 256;
    std::chrono::seconds idle_timeout{15};  // for the next request on a kept-alive connection
    // Their connections count in the total only, as they carry many clients.
    TrustedProxies trusted_proxies;
};

// HTTP/1.1 with keep-alive. Each connection runs as one coroutine on a strand of its own; bodies over
// 64 KiB are refused, every failure answers the JSON error object. Past its connection limits it
// answers 503 and closes; with `tls` (else null) it closes at once instead, as the answer would need a
// handshake. Every connection then speaks TLS, with the certificates' context at the time it was
// accepted; the handshake has 5 seconds. Connections count against the limits from accept on.
class HttpServer {
  public:
    HttpServer(boost::asio::io_context& io, const Router& router, UpgradeHandler upgrade, HttpLimits limits,
               const TlsCertificates* tls = nullptr);

    // Before listen.
    void on_answered(AnswerObserver observer) { observer_ = std::move(observer); }
    // Before listen: every answer's access line at info (--access-log) instead of debug.
    void log_every_answer() { access_log_.set_level(spdlog::level::info); }
    // Binds and starts accepting; gives the bound port (useful with port 0).
    std::uint16_t listen(const std::string& address, std::uint16_t port);
    // Stops accepting; from now on every answer closes its connection, so kept-alive connections end
    // after their next request instead of being cut while one may be on its way.
    void drain();
    // Closes the connections that have waited at least `idle_for` for a next request: a balancer's
    // pool would hold a drain until its idle timeout. The wait keeps a request on its way from being cut.
    void close_idle(std::chrono::milliseconds idle_for);
    // Stops accepting and ends every connection, upgraded ones included, each on its own strand; their
    // coroutines end soon after, so that the io_context runs out of their work.
    void stop();
    bool draining() const { return draining_; }
    // Connections serving HTTP, upgraded ones left out.
    std::size_t open_connections() const { return open_http_; }

  private:
    boost::asio::awaitable<void> accept_loop();
    void close_acceptor();
    // Spawns the connection's coroutine bound to its cancellation signal; drops it when stopping.
    void start_connection(boost::asio::ip::tcp::socket socket,
                          std::optional<ConnectionLimits::Ticket> ticket);
    boost::asio::awaitable<void> serve(boost::asio::ip::tcp::socket socket, ConnectionLimits::Ticket ticket,
                                       OpenConnections::Connection& connection);
    // Answers a plain connection past the limits with 503; TLS ones are closed before the handshake.
    boost::asio::awaitable<void> shed(boost::asio::ip::tcp::socket socket);
    // The connection's stream: the socket itself, or TLS over it (with `tls`) once the handshake is
    // done; none when the handshake failed.
    static boost::asio::awaitable<std::optional<AnyStream>> open_stream(boost::asio::ip::tcp::socket socket,
                                                                        boost::asio::ssl::context* tls);
    // A request that asks for a WebSocket upgrade, as the conversation hands it over.
    struct UpgradeRequest {
        Request request;
        std::string client;
        std::string unread;
    };
    // Answers requests until the connection ends or asks for an upgrade. Defined in
    // http_server_conversation.h and compiled for plain TCP and for TLS in files of their own.
    template <class Stream>
    boost::asio::awaitable<std::optional<UpgradeRequest>> converse(Stream& stream,
                                                                   boost::asio::ip::address peer,
                                                                   OpenConnections::Connection& connection);
    // Reads the next request, marked meanwhile as waiting for it.
    template <class Stream>
    boost::asio::awaitable<ReadRequest> read_next(Stream& stream, boost::beast::flat_buffer& buffer,
                                                  OpenConnections::Connection& connection) const;
    boost::asio::awaitable<Response> answer(const Request& request, const std::string& client) const;
    // Ends the sending side, so that the peer reads all that was sent before the connection closes.
    static boost::asio::awaitable<void> end_connection(PlainStream& stream);
    static boost::asio::awaitable<void> end_connection(TlsStream& stream);
    // Several X-Forwarded-For fields read as one list, in order.
    static std::string forwarded_for(const Request& request);
    static Response shutting_down();

    boost::asio::io_context& io_;
    const Router& router_;
    UpgradeHandler upgrade_;
    AnswerObserver observer_;
    AccessLog access_log_;
    const TlsCertificates* tls_;
    boost::asio::ip::tcp::acceptor acceptor_;  // on a strand of its own
    ConnectionLimits limits_;
    OpenConnections connections_;
    std::chrono::steady_clock::time_point last_accept_warning_{};
    RequestReader reader_;
    TrustedProxies trusted_proxies_;
    std::atomic<bool> draining_{false};
    std::atomic<std::size_t> open_http_{0};
};

extern template boost::asio::awaitable<std::optional<HttpServer::UpgradeRequest>> HttpServer::converse(
    PlainStream& stream, boost::asio::ip::address peer, OpenConnections::Connection& connection);
extern template boost::asio::awaitable<std::optional<HttpServer::UpgradeRequest>> HttpServer::converse(
    TlsStream& stream, boost::asio::ip::address peer, OpenConnections::Connection& connection);

}  // namespace tolvani
