#include "testing/http_client.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>

#include "core/base64.h"

namespace tolvani::testing {
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace bj = boost::json;

struct HttpClient::Stream {
    // Declared first because the stream is built on it and must be destroyed before it.
    asio::io_context io;
    beast::tcp_stream stream{io};
    // Lives as long as the connection: bytes read past the end of one answer stay here for the
    // next read.
    beast::flat_buffer buffer;
};

int HttpAnswer::code() const {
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

// The fallback is static so that the returned reference stays valid; otherwise it points into data
// and lives only as long as this result.
const bj::object& RpcResult::object() const {
    static const bj::object empty;
    return data.is_object() ? data.get_object() : empty;
}

HttpClient::HttpClient(std::uint16_t port, Connection connection) : port_(port), connection_(connection) {}
// Defined here, where Stream is complete, as the unique_ptr to it requires.
HttpClient::~HttpClient() = default;
HttpClient::HttpClient(const HttpClient& other)
    : port_(other.port_),
      connection_(other.connection_),
      source_address_(other.source_address_),
      forwarded_for_(other.forwarded_for_) {}

HttpClient& HttpClient::operator=(const HttpClient& other) {
    if (this != &other) {
        port_ = other.port_;
        connection_ = other.connection_;
        source_address_ = other.source_address_;
        forwarded_for_ = other.forwarded_for_;
        // The old connection may lead to another port or come from another source address, so the
        // next request opens a new one.
        stream_.reset();
    }
    return *this;
}

HttpClient HttpClient::from(std::string source_address) const {
    HttpClient client(*this);
    client.source_address_ = std::move(source_address);
    return client;
}

HttpClient HttpClient::forwarding(std::string forwarded_for) const {
    HttpClient client(*this);
    client.forwarded_for_ = std::move(forwarded_for);
    return client;
}

std::unique_ptr<HttpClient::Stream> HttpClient::open() const {
    auto opened = std::make_unique<Stream>();
    // Binding needs an open socket, so it is opened by hand here; port 0 lets the system choose
    // the local port. Without a source address, connect opens the socket itself.
    if (!source_address_.empty()) {
        opened->stream.socket().open(asio::ip::tcp::v4());
        opened->stream.socket().bind(asio::ip::tcp::endpoint(asio::ip::make_address(source_address_), 0));
    }
    opened->stream.connect(asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), port_));
    opened->stream.socket().set_option(asio::ip::tcp::no_delay(true));
    return opened;
}

HttpAnswer HttpClient::exchange(Stream& stream, http::request<http::string_body>& request) const {
    http::write(stream.stream, request);
    http::response_parser<http::string_body> parser;
    // A body over 16 MiB makes the read throw, which try_send reports like a lost connection.
    parser.body_limit(16 * 1024 * 1024);
    http::read(stream.stream, stream.buffer, parser);
    HttpAnswer answer{parser.get().result_int(), parser.get().body(), nullptr};
    // The server will close this connection, so the next send must open another. This destroys the
    // object `stream` refers to: nothing below may use it, while the parser holds the answer on
    // its own.
    if (connection_ == Connection::kKeptAlive && !parser.get().keep_alive()) {
        stream_.reset();
    }
    boost::system::error_code error;
    // The overload with an error code does not throw, so a plain-text body still gives an answer,
    // with json null.
    answer.json = bj::parse(answer.body, error);
    if (error) {
        answer.json = nullptr;
    }
    return answer;
}

HttpAnswer HttpClient::send(http::verb method, const std::string& target, const std::string& body,
                            const std::string& authorization) const {
    http::request<http::string_body> request(method, target, 11);
    request.set(http::field::host, "127.0.0.1");
    request.set(http::field::content_type, "application/json");
    if (!authorization.empty()) {
        request.set(http::field::authorization, authorization);
    }
    if (!forwarded_for_.empty()) {
        request.set("X-Forwarded-For", forwarded_for_);
    }
    request.body() = body;
    // Sets Content-Length from the body, so it has to follow the assignment.
    request.prepare_payload();
    if (connection_ == Connection::kPerRequest) {
        std::unique_ptr<Stream> own = open();
        return exchange(*own, request);
    }
    try {
        if (!stream_) {
            stream_ = open();
        }
        return exchange(*stream_, request);
    } catch (...) {
        // A failed exchange may leave half an answer on the connection, which the next request
        // would take for its own. The failed request is not sent again.
        stream_.reset();
        throw;
    }
}

std::optional<HttpAnswer> HttpClient::try_send(http::verb method, const std::string& target,
                                               const std::string& body,
                                               const std::string& authorization) const {
    try {
        return send(method, target, body, authorization);
    } catch (const boost::system::system_error&) {
        return std::nullopt;
    }
}

HttpAnswer HttpClient::get(const std::string& target, const std::string& token) const {
    return send(http::verb::get, target, "", bearer(token));
}

HttpAnswer HttpClient::post(const std::string& target, const bj::value& body,
                            const std::string& token) const {
    return send(http::verb::post, target, bj::serialize(body), bearer(token));
}

HttpAnswer HttpClient::put(const std::string& target, const bj::value& body, const std::string& token) const {
    return send(http::verb::put, target, bj::serialize(body), bearer(token));
}

HttpAnswer HttpClient::post_with_key(const std::string& target, const bj::value& body,
                                     const std::string& server_key) const {
    return send(http::verb::post, target, bj::serialize(body), basic(server_key));
}

// The payload travels as JSON text inside JSON: {"n":1} is sent as {"payload":"{\"n\":1}"}. The
// answer's payload is text as well and is parsed a second time.
RpcResult HttpClient::rpc(const std::string& token, const std::string& id, const bj::object& payload) const {
    std::optional<HttpAnswer> answer =
        try_send(http::verb::post, "/v1/rpc/" + id,
                 bj::serialize(bj::object{{"payload", bj::serialize(payload)}}), bearer(token));
    if (!answer) {
        return {RpcResult::kConnectionLost, "", nullptr};
    }
    if (answer->status != 200) {
        return {answer->code(), answer->message(), nullptr};
    }
    // An empty text is not valid JSON and parse would throw on it, so it becomes null.
    const bj::string& text = answer->json.at("payload").as_string();
    return {0, "", text.empty() ? bj::value(nullptr) : bj::parse(text)};
}

// An empty token still gives a non-empty value, so send adds the Authorization header all the
// same.
std::string bearer(const std::string& token) {
    return "Bearer " + token;
}

// Basic credentials have the form user:password; the key is the user name and the password is
// empty, hence the trailing colon.
std::string basic(const std::string& server_key) {
    return "Basic " + base64_encode(server_key + ":", Base64::kStandard);
}

}  // namespace tolvani::testing
