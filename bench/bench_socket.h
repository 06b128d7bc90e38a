#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/websocket/stream.hpp>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace tolvani::bench {

// One realtime connection of a load generator. Its coroutines run on the strand it is made with: one
// reads, another may write.
class BenchSocket {
  public:
    using OnText = std::function<void(std::string_view text)>;

    explicit BenchSocket(boost::asio::any_io_executor strand) : stream_(strand) {}

    // True once the upgrade with the token (status shown) has succeeded.
    boost::asio::awaitable<bool> connect(std::uint16_t port, std::string token);
    // Reads until the connection ends, handing every message to on_text, which must outlive it.
    boost::asio::awaitable<void> read_loop(const OnText& on_text);
    boost::asio::awaitable<bool> send(std::string text);
    // Closes the connection with 1000; the read loop then ends.
    boost::asio::awaitable<void> close();

  private:
    boost::beast::websocket::stream<boost::beast::tcp_stream> stream_;
    boost::beast::flat_buffer buffer_;
};

}  // namespace tolvani::bench
