#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http.hpp>
#include <boost/json.hpp>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace tolvani::testing {

struct HttpAnswer {
    unsigned status = 0;
    std::string body;
    boost::json::value json;  // null when the body is not JSON

    // The gRPC code of an error answer, 0 for success.
    int code() const;
    std::string message() const;
};

// The outcome of one remote call: code 0 with the answer, or the error's code and message.
struct RpcResult {
    static constexpr int kConnectionLost = -1;

    int code = 0;
    std::string message;
    boost::json::value data;

    bool ok() const { return code == 0; }
    const boost::json::object& object() const;
};

// A blocking HTTP/1.1 client of a server on loopback. By default each request has a connection of its
// own, and threads may share the client; a kept-alive client reuses one connection (opened again after
// the server closed it), as a load generator does, and serves one thread. Copies start unconnected.
class HttpClient {
  public:
    enum class Connection { kPerRequest, kKeptAlive };

    explicit HttpClient(std::uint16_t port, Connection connection = Connection::kPerRequest);
    ~HttpClient();
    HttpClient(const HttpClient& other);
    HttpClient& operator=(const HttpClient& other);

    // The same client connecting from another loopback address (127.0.0.2 …), as another device would.
    HttpClient from(std::string source_address) const;
    // The same client sending X-Forwarded-For with every request, as a proxy would.
    HttpClient forwarding(std::string forwarded_for) const;

    // Throws when the connection fails.
    HttpAnswer send(boost::beast::http::verb method, const std::string& target, const std::string& body = "",
                    const std::string& authorization = "") const;
    // Nothing when the connection fails.
    std::optional<HttpAnswer> try_send(boost::beast::http::verb method, const std::string& target,
                                       const std::string& body, const std::string& authorization) const;

    HttpAnswer get(const std::string& target, const std::string& token) const;
    HttpAnswer post(const std::string& target, const boost::json::value& body,
                    const std::string& token) const;
    HttpAnswer put(const std::string& target, const boost::json::value& body, const std::string& token) const;
    // With the server key instead of a session.
    HttpAnswer post_with_key(const std::string& target, const boost::json::value& body,
                             const std::string& server_key = "defaultkey") const;
    // POST /v1/rpc/<id>; code kConnectionLost when the connection failed.
    RpcResult rpc(const std::string& token, const std::string& id, const boost::json::object& payload) const;

  private:
    struct Stream;

    std::unique_ptr<Stream> open() const;
    HttpAnswer exchange(Stream& stream,
                        boost::beast::http::request<boost::beast::http::string_body>& request) const;

    std::uint16_t port_;
    Connection connection_;
    std::string source_address_;
    std::string forwarded_for_;
    mutable std::unique_ptr<Stream> stream_;  // the kept-alive connection, while open
};

std::string bearer(const std::string& token);
std::string basic(const std::string& server_key);

}  // namespace tolvani::testing
