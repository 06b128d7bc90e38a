#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/websocket/stream.hpp>
#include <boost/json.hpp>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace tolvani::testing {

// A realtime connection for tests: reads on a thread of its own and keeps what arrives, so that a test
// can wait for an envelope (with a deadline) or for the server to close the socket.
class SocketClient {
  public:
    static constexpr auto kDeadline = std::chrono::seconds(10);

    // Opens ws://127.0.0.1:port/v1/socket with the access token; `show_status` makes the user online.
    SocketClient(std::uint16_t port, const std::string& token, bool show_status = true);
    ~SocketClient();
    SocketClient(const SocketClient&) = delete;
    SocketClient& operator=(const SocketClient&) = delete;

    void send_text(std::string text);
    // Sends the request with a fresh request_id and gives the answer to it ("result" or "error").
    boost::json::object request(boost::json::object request);
    // Shorthands of the requests; each fails the test on an error answer.
    std::string join_chat(const std::string& user_id);
    boost::json::object write_chat(const std::string& channel_id, const std::string& text);

    // The first envelope received, and not yet taken, that `matches`; none after the deadline.
    std::optional<boost::json::object> take(const std::function<bool(const boost::json::object&)>& matches,
                                            std::chrono::milliseconds deadline = kDeadline);
    std::optional<boost::json::object> take_push(const std::string& type);
    // Whether such an envelope has arrived and is not yet taken. Tests make a round trip on the socket
    // first: whatever was sent to it before then has arrived by the answer.
    bool holds(const std::function<bool(const boost::json::object&)>& matches);

    // Waits until the server has closed the socket; none when it stays open past the deadline.
    std::optional<boost::beast::websocket::close_reason> wait_closed();

  private:
    void read_next();

    boost::asio::io_context io_;
    boost::beast::websocket::stream<boost::beast::tcp_stream> stream_;
    boost::beast::flat_buffer buffer_;
    std::thread thread_;
    int next_request_ = 0;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<boost::json::object> received_;
    std::optional<boost::beast::websocket::close_reason> closed_;
};

}  // namespace tolvani::testing
