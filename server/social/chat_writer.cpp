/*
 * Queues each message on a lane and stores what has gathered there as one transaction. append
 * suspends its caller, and enqueue files the message under its channel's lane, starting
 * write_batches if no writer runs there. That loop borrows a database session for drain, which
 * takes the whole queue, writes it and posts the outcomes back to the waiting coroutines.
 * Lane::writing, guarded by the lane's mutex, keeps it to one writer per lane. The ChatWriter must
 * outlive its detached writers, which use its lanes and database.
 */
#include "social/chat_writer.h"

#include <algorithm>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <functional>
#include <map>

#include "core/ids.h"
#include "core/log.h"
#include "core/status.h"
#include "core/timestamp.h"
#include "social/chat_rules.h"

namespace tolvani {
namespace asio = boost::asio;

namespace {

// Lanes take up to half of the database connections; the rest serve reads and deliveries meanwhile.
std::size_t lane_count(const Database& database) {
    // With 10 connections PostgreSQL gets 5 lanes; with 1 the division gives 0 and max lifts it to
    // 1, since enqueue takes a hash modulo the number of lanes.
    return database.dialect() == Dialect::kSqlite ? 1 : std::max<std::size_t>(1, database.connections() / 2);
}

}  // namespace

ChatWriter::ChatWriter(Database& database) : database_(database) {
    for (std::size_t i = lane_count(database); i > 0; --i) {
        // Each lane sits behind a pointer because its mutex makes it immovable, and running
        // writers hold references to it.
        lanes_.push_back(std::make_unique<Lane>());
    }
}

asio::awaitable<ChatWriter::Appended> ChatWriter::append(ChatAppend request) {
    asio::any_io_executor executor = co_await asio::this_coro::executor;
    // The initiation only queues the message. The coroutine resumes when answer's posted handler
    // runs: a set exception_ptr is rethrown out of the co_await in append, otherwise Appended is
    // its result.
    auto initiation = [this, executor](auto handler, ChatAppend request) {
        enqueue(executor, Pending{std::move(request), Handler(std::move(handler)), executor});
    };
    co_return co_await asio::async_initiate<const asio::use_awaitable_t<>,
                                            void(std::exception_ptr, Appended)>(
        std::move(initiation), asio::use_awaitable, std::move(request));
}

void ChatWriter::enqueue(const asio::any_io_executor& executor, Pending pending) {
    Lane& lane = *lanes_[std::hash<std::string>{}(pending.request.channel_id) % lanes_.size()];
    {
        // Pushing and testing the flag under one lock pairs with take_batch, which clears it under
        // the same lock on finding the queue empty. A message is thus either picked up by the
        // running writer or starts a new one, and is not left behind.
        std::lock_guard lock(lane.mutex);
        lane.queue.push_back(std::move(pending));
        if (lane.writing) {
            return;
        }
        lane.writing = true;
    }
    // Outside the lock: co_spawn may start the writer at once on this thread.
    asio::co_spawn(executor, write_batches(lane), asio::detached);
}

asio::awaitable<void> ChatWriter::write_batches(Lane& lane) {
    for (bool again = true; again;) {
        try {
            // True means the lane is still marked as writing, so this loop has to go on: enqueue
            // starts no other writer for it.
            again = co_await database_.run([&](soci::session& session) { return drain(session, lane); });
        } catch (const std::exception& error) {
            // No connection to be had: the waiting writers are refused instead of left waiting.
            log::chat().error("the chat writer has no database connection: {}", error.what());
            // Loops until take_batch reports the queue empty, since that call is also what marks
            // the lane idle; leaving earlier would block the lane for good.
            while (std::optional<std::vector<Pending>> batch = take_batch(lane)) {
                std::vector<Outcome> outcomes(batch->size());
                refuse_all(outcomes);
                answer(*batch, std::move(outcomes));
            }
            again = false;
        }
    }
}

bool ChatWriter::drain(soci::session& session, Lane& lane) {
    // Built before a batch is taken: if it throws, the messages are still queued and write_batches
    // refuses them.
    ChatAppender appender(session);
    while (std::optional<std::vector<Pending>> batch = take_batch(lane)) {
        std::vector<Outcome> outcomes(batch->size());
        bool stored = write(session, appender, *batch, outcomes);
        // Answered only after write has returned, so no writer hears of success before the
        // transaction is through.
        answer(*batch, std::move(outcomes));
        if (!stored) {
            return true;
        }
    }
    return false;
}

std::optional<std::vector<ChatWriter::Pending>> ChatWriter::take_batch(Lane& lane) {
    std::lock_guard lock(lane.mutex);
    if (lane.queue.empty()) {
        lane.writing = false;
        return std::nullopt;
    }
    return std::exchange(lane.queue, {});
}

void ChatWriter::answer(std::vector<Pending>& batch, std::vector<Outcome> outcomes) {
    for (std::size_t i = 0; i < batch.size(); ++i) {
        Pending& pending = batch[i];
        asio::post(pending.executor,
                   [handler = std::move(pending.handler), outcome = std::move(outcomes[i])]() mutable {
                       std::move(handler)(outcome.failure, std::move(outcome.appended));
                   });
    }
}

bool ChatWriter::write(soci::session& session, ChatAppender& appender, const std::vector<Pending>& batch,
                       std::vector<Outcome>& outcomes) {
    auto all = [&](soci::session& session) {
        std::fill(outcomes.begin(), outcomes.end(), Outcome{});  // a try cut short by a lost connection
        if (database_.dialect() == Dialect::kPostgres) {
            append_all(session, batch, outcomes);
        } else {
            append_each(appender, batch, outcomes);
        }
    };
    try {
        database_.in_transaction_once_more_if_lost(session, all);
        return true;
    } catch (const std::exception& error) {
        // Nothing of the batch was stored.
        log::chat().error("a batch of {} messages failed: {}", batch.size(), error.what());
        // Outcomes filled in before the failure may hold messages that did not survive it, so they
        // are all overwritten.
        refuse_all(outcomes);
        return false;
    }
}

void ChatWriter::refuse_all(std::vector<Outcome>& outcomes) {
    for (Outcome& outcome : outcomes) {
        outcome = {std::make_exception_ptr(storage_unavailable()), std::nullopt};
    }
}

void ChatWriter::append_each(ChatAppender& appender, const std::vector<Pending>& batch,
                             std::vector<Outcome>& outcomes) {
    // SQLite's one writer takes the whole database, so the order of channels within a batch is free.
    for (std::size_t i = 0; i < batch.size(); ++i) {
        // An ApiError stays with its own message, while another exception leaves the loop and
        // fails the whole batch in write.
        try {
            outcomes[i].appended = append_one(appender, batch[i].request);
        } catch (const ApiError&) {
            // Refused before anything was written: the rest of the batch goes on.
            outcomes[i].failure = std::current_exception();
        }
    }
}

void ChatWriter::append_all(soci::session& session, const std::vector<Pending>& batch,
                            std::vector<Outcome>& outcomes) {
    ChatBatchAppender appender(session);
    std::vector<std::string> channel_ids;
    for (const Pending& pending : batch) {
        channel_ids.push_back(pending.request.channel_id);
    }
    std::map<std::string, LockedChannel> channels = appender.lock_channels(channel_ids);
    std::vector<NumberedMessage> accepted;
    for (std::size_t i = 0; i < batch.size(); ++i) {
        const ChatAppend& request = batch[i].request;
        auto found = channels.find(request.channel_id);
        if (found == channels.end() || !found->second.channel.has_participant(request.sender_id)) {
            continue;  // appended stays none
        }
        // Holds this batch's earlier messages, so that each message is checked and numbered as if it
        // were written on its own.
        ChannelRow& channel = found->second.channel;
        try {
            require_may_write(found->second.seen_by(request.sender_id), request.sender_id);
        } catch (const ApiError&) {
            outcomes[i].failure = std::current_exception();
            continue;
        }
        ChatMessageRow message{time_ordered_uuid(), request.channel_id, request.sender_id, request.content,
                               unix_micros()};
        // The increment changes the locked row held in the map, so later messages build on it. Two
        // messages for a channel at last_seq 0 get 1 and 2; the first needs a mutual friendship,
        // the second is already checked as part of a chat that has messages.
        accepted.push_back({message, ++channel.last_seq});
        outcomes[i].appended = std::pair(std::move(message), channel.other_than(request.sender_id));
    }
    appender.insert(accepted);
}

ChatWriter::Appended ChatWriter::append_one(ChatAppender& appender, const ChatAppend& request) {
    std::optional<ChannelWithFriendship> found =
        appender.channel_for_sender(request.channel_id, request.sender_id);
    if (found) {
        require_may_write(*found, request.sender_id);
    }
    return appender.append(request.channel_id, request.sender_id, request.content, time_ordered_uuid(),
                           unix_micros());
}

void ChatWriter::require_may_write(const ChannelWithFriendship& channel, const std::string& sender_id) {
    // Does not throw for a sender outside the channel: that case is reported as none, for which
    // ChatService::write looks up the exact error.
    if (channel.channel.has_participant(sender_id)) {
        chat_rules::require_may_chat(channel.senders_side, channel.others_side, channel.channel.last_seq > 0);
    }
}

}  // namespace tolvani
