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

#include "store/chat_batch_appender.h"
#include "store/chat_repository.h"
#include "store/database.h"

namespace tolvani {

struct ChatAppend {
    std::string channel_id;
    std::string sender_id;
    std::string content;
};

// Stores chat messages in batches: the messages that arrive while one batch commits go into the next,
// so a burst costs one commit (one disk flush) instead of one per message. Each message of a batch is
// answered on its own: stored, or refused with its own error. On PostgreSQL, where every statement is a
// round trip, a batch is a fixed number of statements (ChatBatchAppender), and channels are spread over
// several lanes that write at once; one channel always takes the same lane, so its messages keep their
// order.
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
        boost::asio::any_io_executor executor;  // the writer's own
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
    // Writes the lane's queue batch after batch until it is empty, on one database thread and connection,
    // whose prepared statements serve every batch. True when it stopped after a batch that failed as a
    // whole, the lane still writing: the next batch asks for a connection again (a lost one is replaced).
    bool drain(soci::session& session, Lane& lane);
    // The lane's whole queue; none once it is empty, and the lane is idle from then on.
    static std::optional<std::vector<Pending>> take_batch(Lane& lane);
    // Resumes each writer on its own executor, so that the deliveries of a batch run on every network
    // thread at once while the lane writes the next batch.
    static void answer(std::vector<Pending>& batch, std::vector<Outcome> outcomes);
    // False when the batch failed as a whole: each outcome is then storage_unavailable().
    bool write(soci::session& session, ChatAppender& appender, const std::vector<Pending>& batch,
               std::vector<Outcome>& outcomes);
    // Each writer resumes on a thread of its own, so each gets an error object of its own.
    static void refuse_all(std::vector<Outcome>& outcomes);
    // The bodies of write's transaction: one message after the other (SQLite, where a statement costs no
    // round trip), or the whole batch at once (PostgreSQL).
    static void append_each(ChatAppender& appender, const std::vector<Pending>& batch,
                            std::vector<Outcome>& outcomes);
    static void append_all(soci::session& session, const std::vector<Pending>& batch,
                           std::vector<Outcome>& outcomes);
    static Appended append_one(ChatAppender& appender, const ChatAppend& request);
    // Throws ApiError 7 unless `sender_id` may write to `channel`.
    static void require_may_write(const ChannelWithFriendship& channel, const std::string& sender_id);

    Database& database_;
    std::vector<std::unique_ptr<Lane>> lanes_;
};

}  // namespace tolvani
