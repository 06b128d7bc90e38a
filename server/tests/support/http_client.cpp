#include "support/http_client.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>

#include "core/base64.h"

namespace tolvani::testing {
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;

int HttpAnswer::code() const {
    // A body that is no JSON object, or has no code, also gives 0, so check the status as well.
    if (!json.is_object() || !json.as_object().contains("code")) {
        return 0;
    }
    return static_cast<int>(json.at("code").as_int64());
}

std::string HttpAnswer::message() const {
    return json.is_object() && json.as_object().contains("message")
               ? std::string(json.at("message").as_string())
               : std::string();
}

HttpClient HttpClient::from(std::string source_address) const {
    HttpClient client(port_);
    client.source_address_ = std::move(source_address);
    return client;
}

HttpAnswer HttpClient::send(http::verb method, const std::string& target, const std::string& body,
                            const std::string& authorization) const {
    asio::io_context io;
    beast::tcp_stream stream(io);
    if (!source_address_.empty()) {
        stream.socket().open(asio::ip::tcp::v4());
        // Binding must come before connecting; port 0 leaves the choice of source port to the
        // system.
        stream.socket().bind(asio::ip::tcp::endpoint(asio::ip::make_address(source_address_), 0));
    }
    stream.connect(asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), port_));
    http::request<http::string_body> request(method, target, 11);
    request.set(http::field::host, "127.0.0.1");
    request.set(http::field::content_type, "application/json");
    if (!authorization.empty()) {
        request.set(http::field::authorization, authorization);
    }
    request.body() = body;
    // Derives Content-Length from the body, so it follows the assignment.
    request.prepare_payload();
    http::write(stream, request);

    beast::flat_buffer buffer;
    http::response_parser<http::string_body> parser;
    // That is 16,777,216 bytes; a longer body makes the read throw.
    parser.body_limit(16 * 1024 * 1024);
    http::read(stream, buffer, parser);
    HttpAnswer answer{parser.get().result_int(), parser.get().body(), nullptr};
    boost::system::error_code error;
    // With an error code, a body that is not JSON does not throw and stays readable as text.
    answer.json = boost::json::parse(answer.body, error);
    if (error) {
        answer.json = nullptr;
    }
    return answer;
}

HttpAnswer HttpClient::get(const std::string& target, const std::string& token) const {
    // Even an empty token yields the non-empty "Bearer ", so the header is still sent; call send()
    // directly to leave it out.
    return send(http::verb::get, target, "", bearer(token));
}

HttpAnswer HttpClient::post(const std::string& target, const boost::json::value& body,
                            const std::string& token) const {
    return send(http::verb::post, target, boost::json::serialize(body), bearer(token));
}

HttpAnswer HttpClient::put(const std::string& target, const boost::json::value& body,
                           const std::string& token) const {
    return send(http::verb::put, target, boost::json::serialize(body), bearer(token));
}

HttpAnswer HttpClient::post_with_key(const std::string& target, const boost::json::value& body,
                                     const std::string& server_key) const {
    return send(http::verb::post, target, boost::json::serialize(body), basic(server_key));
}

std::string bearer(const std::string& token) {
    return "Bearer " + token;
}

std::string basic(const std::string& server_key) {
    // The key is the user name and the password is empty: "k" becomes "k:" and then "Basic azo=".
    return "Basic " + base64_encode(server_key + ":", Base64::kStandard);
}

}  // namespace tolvani::testing
