#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/http.hpp>
#include <boost/json.hpp>
#include <cstdint>
#include <optional>
#include <string>

namespace tolvani::bench {

struct RpcAnswer {
    int code = 0;  // 0: success; -1: no answer (connection lost)
    boost::json::value data;
};

// One keep-alive HTTP connection to the server on loopback, used by one thread.
class BenchClient {
  public:
    explicit BenchClient(std::uint16_t port);

    // The answer's status and body; nothing when the connection failed (it is opened again next time).
    std::optional<std::pair<unsigned, std::string>> send(boost::beast::http::verb method,
                                                         const std::string& target, const std::string& body,
                                                         const std::string& authorization);
    RpcAnswer rpc(const std::string& token, const std::string& id, const boost::json::object& payload);

  private:
    bool connect();

    std::uint16_t port_;
    boost::asio::io_context io_;
    boost::asio::ip::tcp::socket socket_;
    bool connected_ = false;
};

}  // namespace tolvani::bench
