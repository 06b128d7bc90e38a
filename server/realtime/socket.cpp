/*
 * Carries one connection's traffic in both directions. Outgoing texts, pings and closes are posted
 * to the strand, join one queue and leave it one by one: write_next() hands the front to the
 * transport, and written() removes it and starts the next. Incoming messages are gathered in steps
 * and passed to the handler, which is awaited before the next read. Once closing_ is set nothing
 * more is queued, and a timer drops the connection if the close does not get through in time.
 */
#include "realtime/socket.h"

#include <algorithm>
#include <boost/asio/post.hpp>
#include <boost/beast/core/buffers_to_string.hpp>

#include "core/log.h"

namespace tolvani {
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;

namespace {

// Read in small steps, so that an oversized message is noticed before it is all in memory.
constexpr std::size_t kReadStep = 4096;

}  // namespace

// Member order matters here: executor_ is taken from transport_, and close_deadline_ is built on
// executor_.
Socket::Socket(std::unique_ptr<SocketTransport> transport, Caller caller, bool shows_status,
               SocketMetrics& metrics)
    : transport_(std::move(transport)),
      executor_(transport_->executor()),
      caller_(std::move(caller)),
      shows_status_(shows_status),
      metrics_(metrics),
      close_deadline_(executor_) {
    transport_->report_control_frames(*this);
}

void Socket::send(Text text) {
    enqueue({std::move(text), std::nullopt});
}

void Socket::send_in_channel(std::string channel_id, Text text) {
    asio::post(executor_, [self = shared_from_this(), channel_id = std::move(channel_id),
                           text = std::move(text)]() mutable {
        // Checked on the strand, as channels_ belongs to it; a text for a channel not joined is
        // discarded without counting as dropped.
        if (self->joined(channel_id)) {
            self->enqueue({std::move(text), std::nullopt});
        }
    });
}

void Socket::close(websocket::close_code code, std::string reason, std::chrono::milliseconds deadline) {
    websocket::close_reason close(code);
    close.reason = std::move(reason);
    enqueue({nullptr, std::move(close), deadline});
}

void Socket::abort() {
    asio::post(executor_, [self = shared_from_this()] {
        self->closing_ = true;
        self->close_deadline_.cancel();
        self->drop_now();
    });
}

void Socket::enqueue(Outgoing outgoing) {
    asio::post(executor_, [self = shared_from_this(), outgoing = std::move(outgoing)]() mutable {
        // The first close wins: a later one is ignored, its deadline too, and a late text counts
        // as dropped.
        if (self->closing_) {
            if (outgoing.text) {
                self->metrics_.dropped.Increment();
            }
            return;
        }
        // A close is let in even when the queue is full. A text or ping that finds 1024 entries is
        // replaced by a close: with a write in flight, 1023 entries go, the front stays and the
        // close lines up behind it.
        if (!outgoing.close && self->queue_.size() >= kMaxQueuedMessages) {
            log::with_fields(log::realtime(), spdlog::level::warn, {{"user_id", self->caller_.user_id}},
                             "closing a socket of user {} that does not read", self->caller_.user_id);
            self->drop_unsent();
            if (outgoing.text) {
                self->metrics_.dropped.Increment();
            }
            outgoing = {nullptr, websocket::close_reason(websocket::close_code::policy_error,
                                                         "Die Verbindung liest keine Nachrichten.")};
        }
        if (outgoing.close) {
            self->start_closing(outgoing.deadline);
        }
        self->queue_.push_back(std::move(outgoing));
        // While a write is in flight, written() will get to this entry; starting another here
        // would overlap the two.
        if (!self->writing_) {
            self->write_next();
        }
    });
}

void Socket::drop_unsent() {
    // The message at the front may be in the middle of a write, which reads from it until it completes.
    drop_from(writing_ ? std::next(queue_.begin()) : queue_.begin());
}

void Socket::drop_from(Queue::iterator first) {
    // Pings are removed too, but only texts are counted.
    auto texts = std::count_if(first, queue_.end(), [](const Outgoing& outgoing) { return outgoing.text; });
    metrics_.dropped.Increment(static_cast<double>(texts));
    queue_.erase(first, queue_.end());
}

void Socket::start_closing(std::chrono::milliseconds deadline) {
    closing_ = true;
    // A peer that never reads again would hold the pending write, and with it the connection, forever.
    close_deadline_.expires_after(deadline);
    // Cancelling the timer arrives here as an error and drops nothing. Until the timer fires or is
    // cancelled, this handler keeps the socket alive.
    close_deadline_.async_wait([self = shared_from_this()](beast::error_code error) {
        if (!error) {
            self->drop_now();
        }
    });
}

void Socket::drop_now() {
    transport_->drop();
}

void Socket::write_next() {
    if (queue_.empty()) {
        writing_ = false;
        return;
    }
    writing_ = true;
    const Outgoing& next = queue_.front();
    if (next.close) {
        transport_->close(shared_from_this(), *next.close);
    } else if (!next.text) {
        transport_->ping(shared_from_this());
    } else {
        transport_->write(shared_from_this(), *next.text);
    }
}

void Socket::written(beast::error_code error) {
    // Read before the pop, which destroys the entry.
    const bool text = queue_.front().text != nullptr;
    queue_.pop_front();
    if (text) {
        (error ? metrics_.dropped : metrics_.sent).Increment();
    }
    if (error) {
        // The connection is gone; the read loop ends with it.
        drop_from(queue_.begin());
    }
    // With nothing left to send the deadline has no purpose, and cancelling it releases the
    // reference its handler holds.
    if (queue_.empty() && closing_) {
        close_deadline_.cancel();
    }
    write_next();
}

asio::awaitable<bool> Socket::read_message(std::string& text) {
    buffer_.clear();
    do {
        beast::error_code error = co_await transport_->read_some(buffer_, kReadStep);
        if (error) {
            co_return false;
        }
        heard();
        // Checked after each step, so that little more than the limit is ever held: exactly 16384
        // bytes pass, and with full steps a longer message is refused on the fifth.
        if (buffer_.size() > kMaxMessageBytes) {
            close(websocket::close_code::too_big, "Nachricht zu groß: höchstens 16 KiB.");
            co_return false;
        }
    } while (!transport_->is_message_done());
    text = beast::buffers_to_string(buffer_.data());
    co_return true;
}

asio::awaitable<void> Socket::read_loop(const Handler& handler) {
    std::string text;
    for (;;) {
        bool received = co_await read_message(text);
        if (!received) {
            co_return;
        }
        co_await handler(*this, std::move(text));
    }
}

void Socket::check_silence(std::chrono::milliseconds idle_timeout) {
    asio::post(executor_, [self = shared_from_this(), idle_timeout] {
        if (self->closing_) {
            return;
        }
        auto silent_for = std::chrono::steady_clock::now() - self->last_heard_;
        // With an idle_timeout of 60 s, the ping goes out after 30 s of silence and the close
        // after 60 s, with 30 s to complete. A first check at 70 s still only pings, because the
        // close needs an earlier ping with nothing heard since.
        if (self->pinged_ && silent_for >= idle_timeout) {
            // A peer silent this long is most likely gone: it gets little time to take the close.
            self->close(websocket::close_code::going_away, "Die Verbindung war zu lange still.",
                        idle_timeout / 2);
        } else if (!self->pinged_ && silent_for >= idle_timeout / 2) {
            self->enqueue({nullptr, std::nullopt});
            self->pinged_ = true;
        }
    });
}

}  // namespace tolvani
