/*
 * A WebSocket client for tests that reads on a thread of its own while the test thread sends and
 * waits. The constructor connects and shakes hands on the calling thread, then starts a chain of
 * reads that stores each message in received_. mutex_ guards received_ and closed_, and changed_
 * wakes the waiting methods whenever either changes. request sends a message and picks out its
 * answer by id, leaving other messages for take and take_push.
 */
#include "testing/socket_client.h"

#include <gtest/gtest.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <future>

namespace tolvani::testing {
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace bj = boost::json;

SocketClient::SocketClient(std::uint16_t port, const std::string& token, bool show_status) : stream_(io_) {
    stream_.next_layer().connect(asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
    // Has to be set before the handshake, whose request it completes. An empty token sends no
    // Authorization header.
    stream_.set_option(websocket::stream_base::decorator([token](websocket::request_type& request) {
        if (!token.empty()) {
            request.set(beast::http::field::authorization, "Bearer " + token);
        }
    }));
    stream_.handshake("127.0.0.1", show_status ? "/v1/socket?status=true" : "/v1/socket");
    // Queued before the thread starts, because run returns at once when the context has no work.
    read_next();
    thread_ = std::thread([this] { io_.run(); });
}

SocketClient::~SocketClient() {
    // Closing the socket fails the pending read, whose handler then starts no other; run returns
    // and the join can finish. It happens on the reading thread because the stream must not be
    // used from two threads at once.
    asio::post(io_, [this] {
        beast::error_code ignored;
        stream_.next_layer().socket().close(ignored);
    });
    thread_.join();
}

void SocketClient::read_next() {
    stream_.async_read(buffer_, [this](beast::error_code error, std::size_t) {
        std::lock_guard lock(mutex_);
        if (error) {
            // Any read error ends the chain and counts as closed. The reason holds what the
            // server's close frame said, and no code if none came.
            closed_ = stream_.reason();
            changed_.notify_all();
            return;
        }
        bj::value value = bj::parse(beast::buffers_to_string(buffer_.data()));
        // async_read appends to the buffer, so the next message would otherwise follow this one's
        // text.
        buffer_.clear();
        received_.push_back(value.as_object());
        changed_.notify_all();
        read_next();
    });
}

void SocketClient::send_text(std::string text) {
    std::promise<void> written;
    // Writes run on the reading thread, so that they never overlap the stream's own control frames.
    asio::post(io_, [&] {
        beast::error_code error;
        stream_.write(asio::buffer(text), error);
        written.set_value();
    });
    // The task uses `text` and `written` by reference, so this call must not return before it has
    // run. A write error is not reported here.
    written.get_future().wait();
}

// Numbers its messages r1, r2 and so on, replacing any request_id given. Without an answer the
// test is marked as failed but goes on, with an empty object.
bj::object SocketClient::request(bj::object request) {
    std::string id = "r" + std::to_string(++next_request_);
    request["request_id"] = id;
    send_text(bj::serialize(request));
    std::optional<bj::object> answer = take([&](const bj::object& envelope) {
        const bj::value* request_id = envelope.if_contains("request_id");
        return request_id && request_id->is_string() && request_id->get_string() == id;
    });
    if (!answer) {
        ADD_FAILURE() << "no answer to " << bj::serialize(request);
        return {};
    }
    return *answer;
}

std::string SocketClient::join_chat(const std::string& user_id) {
    bj::object answer = request({{"type", "join_chat"}, {"target_user_id", user_id}, {"kind", "direct"}});
    // The subscript adds a null when "type" is missing, so the check fails instead of throwing.
    EXPECT_EQ(answer["type"], "result") << bj::serialize(answer);
    const bj::value* channel_id = answer.if_contains("channel_id");
    return channel_id && channel_id->is_string() ? std::string(channel_id->get_string()) : std::string();
}

bj::object SocketClient::write_chat(const std::string& channel_id, const std::string& text) {
    bj::object answer = request({{"type", "write_chat"},
                                 {"channel_id", channel_id},
                                 {"content", bj::serialize(bj::object{{"text", text}})}});
    EXPECT_EQ(answer["type"], "result") << bj::serialize(answer);
    return answer;
}

// Takes the oldest match and leaves the rest in order. Messages that are already here are checked
// before any waiting, and before closed_, so those that came ahead of the close can still be
// taken. The result is empty at the deadline, or sooner once the connection has closed.
std::optional<bj::object> SocketClient::take(const std::function<bool(const bj::object&)>& matches,
                                             std::chrono::milliseconds deadline) {
    std::unique_lock lock(mutex_);
    std::optional<bj::object> found;
    changed_.wait_for(lock, deadline, [&] {
        auto match = std::find_if(received_.begin(), received_.end(), matches);
        if (match != received_.end()) {
            found = std::move(*match);
            received_.erase(match);
            return true;
        }
        return closed_.has_value();
    });
    return found;
}

std::optional<bj::object> SocketClient::take_push(const std::string& type) {
    return take([&](const bj::object& envelope) {
        // Each message looked at needs a "type", since at throws without one.
        const bj::value& kind = envelope.at("type");
        return kind.is_string() && kind.get_string() == type;
    });
}

// Neither waits nor removes anything, so false only says that no match is held right now.
bool SocketClient::holds(const std::function<bool(const bj::object&)>& matches) {
    std::unique_lock lock(mutex_);
    return std::any_of(received_.begin(), received_.end(), matches);
}

// Empty when the connection is still open at the deadline.
std::optional<websocket::close_reason> SocketClient::wait_closed() {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, kDeadline, [&] { return closed_.has_value(); });
    return closed_;
}

}  // namespace tolvani::testing
