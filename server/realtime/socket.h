#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket/rfc6455.hpp>
#include <boost/container/deque.hpp>
#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "core/caller.h"
#include "metrics/metrics.h"
#include "realtime/socket_transport.h"

namespace tolvani {

// One accepted realtime connection. Everything it owns is touched on its stream's strand only; the
// thread-safe entry points (send, send_in_channel, close) post there. Writes go out one at a time from
// a queue, which is bounded so that a peer that stops reading cannot pile up memory.
class Socket : public std::enable_shared_from_this<Socket> {
  public:
    static constexpr std::size_t kMaxMessageBytes = 16 * 1024;
    static constexpr std::size_t kMaxQueuedMessages = 1024;
    // How long a close may wait for the peer to take what is still being written.
    static constexpr std::chrono::seconds kCloseDeadline{10};

    using Text = std::shared_ptr<const std::string>;
    // Handles one received message; runs on the strand, and the next message waits for it.
    using Handler = std::function<boost::asio::awaitable<void>(Socket& socket, std::string text)>;

    Socket(std::unique_ptr<SocketTransport> transport, Caller caller, bool shows_status,
           SocketMetrics& metrics);

    const Caller& caller() const { return caller_; }
    bool shows_status() const { return shows_status_; }

    void send(Text text);
    // Sends only when the socket has joined the channel.
    void send_in_channel(std::string channel_id, Text text);
    // `deadline`: how long the peer gets to take the close before the connection is dropped.
    void close(boost::beast::websocket::close_code code, std::string reason,
               std::chrono::milliseconds deadline = kCloseDeadline);
    // Drops the connection at once, without a close frame, as when the node stops.
    void abort();

    // On the strand, from the handler.
    void join(const std::string& channel_id) { channels_.insert(channel_id); }
    void leave(const std::string& channel_id) { channels_.erase(channel_id); }
    bool joined(const std::string& channel_id) const { return channels_.contains(channel_id); }

    // Reads messages until the connection ends.
    boost::asio::awaitable<void> read_loop(const Handler& handler);
    // Pings a peer silent for half of `idle_timeout` and closes the socket, with a close frame, once it
    // stays silent for all of it after the ping. Called now and then, more often than half of it.
    void check_silence(std::chrono::milliseconds idle_timeout);

  private:
    // Calls heard() and written().
    template <class Stream>
    friend class WebSocketTransport;

    struct Outgoing {
        Text text;                                                   // a message, or
        std::optional<boost::beast::websocket::close_reason> close;  // the close that ends the queue;
                                                                     // neither: a ping
        std::chrono::milliseconds deadline = kCloseDeadline;         // of a close
    };

    // Takes no memory while empty, as most sockets' queues are.
    using Queue = boost::container::deque<Outgoing>;

    void enqueue(Outgoing outgoing);
    void drop_unsent();
    // Removes the messages from `first` on, counting the texts among them as dropped.
    void drop_from(Queue::iterator first);
    void heard() {
        last_heard_ = std::chrono::steady_clock::now();
        pinged_ = false;
    }
    void start_closing(std::chrono::milliseconds deadline);
    // Closes the connection beneath the WebSocket.
    void drop_now();
    void write_next();
    // The write at the front of the queue has ended.
    void written(boost::beast::error_code error);
    boost::asio::awaitable<bool> read_message(std::string& text);

    std::unique_ptr<SocketTransport> transport_;
    boost::asio::any_io_executor executor_;  // the connection's strand
    Caller caller_;
    bool shows_status_;
    SocketMetrics& metrics_;
    std::set<std::string> channels_;
    Queue queue_;
    bool writing_ = false;
    bool closing_ = false;
    std::chrono::steady_clock::time_point last_heard_ = std::chrono::steady_clock::now();
    bool pinged_ = false;  // since last heard
    boost::asio::steady_timer close_deadline_;
    boost::beast::flat_buffer buffer_;
};

}  // namespace tolvani
