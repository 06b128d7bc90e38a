#pragma once

#include <soci/soci.h>

#include <optional>
#include <string>
#include <vector>

#include "store/friend_repository.h"
#include "store/kept_statement.h"

namespace tolvani {

struct ChannelRow {
    std::string id;
    std::string user_low;
    std::string user_high;
    long long last_seq = 0;  // 0: no message yet

    bool has_participant(const std::string& user_id) const {
        return user_id == user_low || user_id == user_high;
    }
    const std::string& other_than(const std::string& user_id) const {
        return user_id == user_low ? user_high : user_low;
    }
};

struct ChannelWithFriendship {
    ChannelRow channel;
    std::optional<FriendState> senders_side;  // the sender's row about the other participant
    std::optional<FriendState> others_side;
};

struct ChatMessageRow {
    std::string id;
    std::string channel_id;
    std::string sender_id;
    std::string content;
    long long created_at = 0;  // microseconds
};

// A direct chat as one participant sees it: its newest message and how many of the other's messages
// came after the participant's read mark.
struct ChatOverviewRow {
    std::string channel_id;
    std::string other_user_id;
    ChatMessageRow last_message;
    long long unread = 0;
};

// Direct chat channels, their messages and read marks. Messages are numbered per channel (seq), so
// order and read marks do not depend on clocks.
class ChatRepository {
  public:
    explicit ChatRepository(soci::session& session) : session_(session) {}

    // The channel of the pair, made on first use; the same id from both sides.
    std::string direct_channel(const std::string& user_a, const std::string& user_b, long long now);
    std::optional<ChannelRow> channel(const std::string& channel_id);
    std::optional<ChannelRow> channel_of_pair(const std::string& user_a, const std::string& user_b);
    std::vector<ChatMessageRow> newest(const std::string& channel_id, int limit);
    // The user's channels that have a message, newest message first.
    std::vector<ChatOverviewRow> overviews(const std::string& user_id);
    // Moves the user's read mark to the channel's newest message.
    void mark_read(const std::string& channel_id, const std::string& user_id);
    void remove_all_of(const std::string& user_id);

  private:
    soci::session& session_;
};

// The chat writer's statements on SQLite, message by message: each is prepared once for as long as the
// writer has work, not once per message or batch, and kept across its transactions. They work on PostgreSQL
// too (tests fill channels with them), where each runs unprepared, as preparing costs round trips of its own;
// the writer uses ChatBatchAppender there.
class ChatAppender {
  public:
    explicit ChatAppender(soci::session& session);
    ChatAppender(const ChatAppender&) = delete;
    ChatAppender& operator=(const ChatAppender&) = delete;

    // The channel and the friendship rows between the sender and the other participant, both ways.
    std::optional<ChannelWithFriendship> channel_for_sender(const std::string& channel_id,
                                                            const std::string& sender_id);
    // Appends a message from `sender_id`, who must be a participant, and gives the other participant;
    // none when the channel is unknown or the sender is not in it.
    std::optional<std::pair<ChatMessageRow, std::string>> append(const std::string& channel_id,
                                                                 const std::string& sender_id,
                                                                 const std::string& content,
                                                                 const std::string& message_id,
                                                                 long long now_micros);

  private:
    // `keep`: the statements stay prepared from message to message (SQLite).
    ChatAppender(soci::session& session, bool keep);
    // Each binds its statement to the fields below.
    void bind_channel(soci::statement& statement);
    void bind_bump(soci::statement& statement);
    void bind_insert(soci::statement& statement);

    std::string channel_id_;
    std::string sender_id_;
    ChatMessageRow message_;
    long long seq_ = 0;
    ChannelRow bumped_;
    ChannelWithFriendship found_;
    int senders_side_ = 0;
    int others_side_ = 0;
    soci::indicator senders_null_{};
    soci::indicator others_null_{};
    // Last, so that they go before the fields they are bound to.
    KeptStatement channel_, bump_, insert_;
};

}  // namespace tolvani
