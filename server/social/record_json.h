#pragma once

#include <boost/json.hpp>

#include "store/chat_repository.h"
#include "store/notification_repository.h"

namespace tolvani {

// A notification as sockets and the listing show it.
boost::json::object notification_json(const NotificationRow& row, bool persistent);
// A chat message as sockets and the history show it.
boost::json::object chat_message_json(const ChatMessageRow& row);

}  // namespace tolvani
