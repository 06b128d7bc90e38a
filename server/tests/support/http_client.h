#pragma once

#include <boost/beast/http.hpp>
#include <boost/json.hpp>
#include <cstdint>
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

// A blocking HTTP/1.1 client for tests, one connection per request.
class HttpClient {
  public:
    explicit HttpClient(std::uint16_t port) : port_(port) {}

    // The same client connecting from another loopback address (127.0.0.2 …), as another device would.
    HttpClient from(std::string source_address) const;

    HttpAnswer send(boost::beast::http::verb method, const std::string& target, const std::string& body = "",
                    const std::string& authorization = "") const;

    HttpAnswer get(const std::string& target, const std::string& token) const;
    HttpAnswer post(const std::string& target, const boost::json::value& body,
                    const std::string& token) const;
    HttpAnswer put(const std::string& target, const boost::json::value& body, const std::string& token) const;
    // With the server key instead of a session.
    HttpAnswer post_with_key(const std::string& target, const boost::json::value& body,
                             const std::string& server_key = "defaultkey") const;

  private:
    std::uint16_t port_;
    std::string source_address_;
};

std::string bearer(const std::string& token);
std::string basic(const std::string& server_key);

}  // namespace tolvani::testing
