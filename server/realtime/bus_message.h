#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tolvani {

// What one node asks every node to do with its sockets: send an envelope to, or close, the sockets of
// some users (or of one session), optionally only those that joined a chat channel.
struct BusMessage {
    std::vector<std::string> user_ids;
    std::string session_id;    // set: only the sockets of this session (of any user when user_ids is empty)
    std::string channel_id;    // set: only sockets that joined this channel
    std::string envelope;      // the text the sockets receive...
    std::string close_reason;  // ...or, when set, why they are closed
    std::string origin;        // set: this node has already served its own sockets

    std::string to_json() const;
    // None for a text that is not a bus message.
    static std::optional<BusMessage> from_json(std::string_view text);
};

}  // namespace tolvani
