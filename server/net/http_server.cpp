#include "net/http_server.h"

#include <spdlog/spdlog.h>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket/rfc6455.hpp>

namespace tolvani {
namespace asio = boost::asio;
namespace beast = boost::beast;
using asio::ip::tcp;

namespace {

constexpr auto kIdleTimeout = std::chrono::seconds(60);
constexpr auto tuple_awaitable = asio::as_tuple(asio::use_awaitable);

Response too_large(const http::request_parser<http::string_body>& parser) {
    Request request(parser.get().method(), parser.get().target(), parser.get().version());
    Response response =
        error_response(request, ApiError(StatusCode::kInvalidArgument, "Die Anfrage ist zu groß."));
    response.result(http::status::payload_too_large);
    response.keep_alive(false);
    return response;
}

}  // namespace

HttpServer::HttpServer(asio::io_context& io, const Router& router, UpgradeHandler upgrade)
    : io_(io), router_(router), upgrade_(std::move(upgrade)), acceptor_(io) {}

std::uint16_t HttpServer::listen(const std::string& address, std::uint16_t port) {
    tcp::endpoint endpoint(asio::ip::make_address(address), port);
    acceptor_.open(endpoint.protocol());
    acceptor_.set_option(asio::socket_base::reuse_address(true));
    acceptor_.bind(endpoint);
    acceptor_.listen(asio::socket_base::max_listen_connections);
    asio::co_spawn(io_, accept_loop(), asio::detached);
    return acceptor_.local_endpoint().port();
}

void HttpServer::close() {
    boost::system::error_code ignored;
    acceptor_.close(ignored);
}

asio::awaitable<void> HttpServer::accept_loop() {
    while (acceptor_.is_open()) {
        auto [error, socket] = co_await acceptor_.async_accept(asio::make_strand(io_), tuple_awaitable);
        if (error == asio::error::operation_aborted) {
            co_return;
        }
        if (error) {
            // Out of file descriptors and the like: wait a moment instead of spinning.
            spdlog::warn("accept failed: {}", error.message());
            asio::steady_timer pause(io_, std::chrono::milliseconds(50));
            co_await pause.async_wait(tuple_awaitable);
            continue;
        }
        auto executor = socket.get_executor();
        asio::co_spawn(executor, serve(std::move(socket)), [](std::exception_ptr failure) {
            if (failure) {
                try {
                    std::rethrow_exception(failure);
                } catch (const std::exception& exception) {
                    spdlog::error("connection failed: {}", exception.what());
                }
            }
        });
    }
}

asio::awaitable<void> HttpServer::serve(tcp::socket socket) {
    boost::system::error_code endpoint_error;
    std::string client = socket.remote_endpoint(endpoint_error).address().to_string();
    beast::tcp_stream stream(std::move(socket));
    beast::flat_buffer buffer;
    for (;;) {
        http::request_parser<http::string_body> parser;
        parser.body_limit(kMaxBodyBytes);
        stream.expires_after(kIdleTimeout);
        auto [read_error, read_bytes] = co_await http::async_read(stream, buffer, parser, tuple_awaitable);
        if (read_error == http::error::body_limit) {
            Response response = too_large(parser);
            co_await http::async_write(stream, response, tuple_awaitable);
            break;
        }
        if (read_error) {
            break;
        }
        Request request = parser.release();
        if (beast::websocket::is_upgrade(request) && upgrade_) {
            stream.expires_never();
            co_await upgrade_(std::move(stream), std::move(request), std::move(client));
            co_return;
        }
        Response response = co_await answer(request, client);
        auto [write_error, written_bytes] = co_await http::async_write(stream, response, tuple_awaitable);
        if (write_error || !response.keep_alive()) {
            break;
        }
    }
    boost::system::error_code ignored;
    stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
}

asio::awaitable<Response> HttpServer::answer(const Request& request, const std::string& client) const {
    auto started = std::chrono::steady_clock::now();
    Response response;
    try {
        RequestContext context{request, client, {}};
        response = co_await router_.dispatch(context);
    } catch (const ApiError& error) {
        response = error_response(request, error);
    } catch (const std::exception& error) {
        spdlog::error("{} {}: {}", std::string(request.method_string()), std::string(request.target()),
                      error.what());
        response = error_response(request, internal_error());
    }
    spdlog::debug(
        "{} {} {} {} us", std::string(request.method_string()), std::string(request.target()),
        response.result_int(),
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started)
            .count());
    co_return response;
}

}  // namespace tolvani
