#pragma once

#include <boost/asio/any_completion_handler.hpp>
#include <boost/asio/awaitable.hpp>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "store/chat_repository.h"
#include "store/database.h"

namespace tolvani {

struct ChatAppend {
    std::string channel_id;
    std::string sender_id;
    std::string content;
};

// Stores chat messages in batches: the messages that arrive while one batch commits go into the next,
// so a burst costs one commit (one disk flush) instead of one per message. On PostgreSQL, where every
// statement of a batch is a round trip, channels are spread over several lanes that write at once; one
// channel always takes the same lane, so its messages keep their order and no two batches wait for each
// other's channel rows.
class ChatWriter {
  public:
    // The stored message and the other participant; none when the sender is not in the channel.
    using Appended = std::optional<std::pair<ChatMessageRow, std::string>>;

    explicit ChatWriter(Database& database);

    boost::asio::awaitable<Appended> append(ChatAppend request);

  private:
    using Handler = boost::asio::any_completion_handler<void(std::exception_ptr, Appended)>;
    struct Pending {
        ChatAppend request;
        Handler handler;
    };
    struct Outcome {
        std::exception_ptr failure;
        Appended appended;
    };

    struct Lane {
        std::mutex mutex;
        std::vector<Pending> queue;
        bool writing = false;
    };

    void enqueue(const boost::asio::any_io_executor& executor, Pending pending);
    boost::asio::awaitable<void> write_batches(Lane& lane);
    std::vector<Outcome> write(soci::session& session, const std::vector<Pending>& batch);
    static Appended append_one(ChatAppender& appender, const ChatAppend& request);

    Database& database_;
    std::vector<std::unique_ptr<Lane>> lanes_;
};

}  // namespace tolvani
