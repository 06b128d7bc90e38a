#pragma once

#include <boost/asio/awaitable.hpp>
#include <string>

#include "store/chat_repository.h"

namespace tolvani {

// The chat requests a realtime socket may make; the social module answers them.
class ChatHandler {
  public:
    virtual ~ChatHandler() = default;

    // The channel id of the user and the target, the same from both sides.
    virtual boost::asio::awaitable<std::string> join_direct(std::string user_id, std::string target_id) = 0;
    virtual boost::asio::awaitable<ChatMessageRow> write(std::string user_id, std::string channel_id,
                                                         std::string content) = 0;
};

}  // namespace tolvani
