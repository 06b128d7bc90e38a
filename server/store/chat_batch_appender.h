#pragma once

#include <soci/soci.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "store/chat_repository.h"

namespace tolvani {

// A channel locked for a batch of messages, with the friendship rows of its two participants.
struct LockedChannel {
    ChannelRow channel;
    std::optional<FriendState> low_about_high;
    std::optional<FriendState> high_about_low;

    // The friendship rows as `sender_id`, a participant, sees them.
    ChannelWithFriendship seen_by(const std::string& sender_id) const;
};

struct NumberedMessage {
    ChatMessageRow message;
    long long seq = 0;
};

// PostgreSQL: the chat writer's statements for a whole batch of messages, two round trips however many
// messages it holds, so that a channel's row stays locked for moments only and both nodes' writers of
// one channel do not queue behind each other's messages one by one.
class ChatBatchAppender {
  public:
    explicit ChatBatchAppender(soci::session& session) : session_(session) {}

    // Locks the known channels among `channel_ids` until the transaction ends, in one order for every
    // writer, so that two batches never wait for each other; by id.
    std::map<std::string, LockedChannel> lock_channels(const std::vector<std::string>& channel_ids);
    // Stores messages numbered on from the locked channels' last_seq and moves each channel's last_seq to
    // its newest message.
    void insert(const std::vector<NumberedMessage>& messages);

  private:
    soci::session& session_;
};

}  // namespace tolvani
