/*
 * Sends HTTP/1.1 requests one at a time over a loopback connection and blocks until each answer is
 * in. send() connects when connected_ is false and clears it after a failure or when the server
 * will not keep the connection, so the next call opens a new one. rpc() uses send() and turns the
 * answer into a code and parsed data.
 */
#include "bench_client.h"

#include <boost/asio/connect.hpp>
#include <boost/beast/core/flat_buffer.hpp>

namespace tolvani::bench {
namespace asio = boost::asio;
namespace http = boost::beast::http;
namespace bj = boost::json;

BenchClient::BenchClient(std::uint16_t port) : port_(port), socket_(io_) {}

bool BenchClient::connect() {
    boost::system::error_code error;
    // On a reconnect the old socket may still be open and has to be closed first; a failure to
    // close does not matter, as connect overwrites the error.
    socket_.close(error);
    socket_.connect({asio::ip::make_address("127.0.0.1"), port_}, error);
    if (!error) {
        socket_.set_option(asio::ip::tcp::no_delay(true), error);
    }
    connected_ = !error;
    return connected_;
}

std::optional<std::pair<unsigned, std::string>> BenchClient::send(http::verb method,
                                                                  const std::string& target,
                                                                  const std::string& body,
                                                                  const std::string& authorization) {
    if (!connected_ && !connect()) {
        return std::nullopt;
    }
    http::request<http::string_body> request(method, target, 11);
    request.set(http::field::host, "127.0.0.1");
    request.set(http::field::content_type, "application/json");
    if (!authorization.empty()) {
        request.set(http::field::authorization, authorization);
    }
    request.keep_alive(true);
    request.body() = body;
    request.prepare_payload();
    boost::system::error_code error;
    http::write(socket_, request, error);
    boost::beast::flat_buffer buffer;
    http::response<http::string_body> response;
    if (!error) {
        http::read(socket_, buffer, response, error);
    }
    if (error) {
        connected_ = false;
        return std::nullopt;
    }
    if (!response.keep_alive()) {
        connected_ = false;
    }
    return std::pair(response.result_int(), std::move(response.body()));
}

RpcAnswer BenchClient::rpc(const std::string& token, const std::string& id, const bj::object& payload) {
    // The payload travels as JSON inside a JSON string: {"a":1} is sent as
    // {"payload":"{\"a\":1}"}.
    auto answer = send(http::verb::post, "/v1/rpc/" + id,
                       bj::serialize(bj::object{{"payload", bj::serialize(payload)}}), "Bearer " + token);
    if (!answer) {
        return {-1, nullptr};
    }
    bj::value body = bj::parse(answer->second);
    // An error body must hold an integer code, or the lookup throws; the whole body is passed on
    // as data.
    if (answer->first != 200) {
        return {static_cast<int>(body.at("code").as_int64()), body};
    }
    const bj::string& text = body.at("payload").as_string();
    // Empty text becomes null, since parsing it would throw.
    return {0, text.empty() ? bj::value(nullptr) : bj::parse(text)};
}

}  // namespace tolvani::bench
