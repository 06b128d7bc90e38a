#pragma once

#include "net/rpc_registry.h"
#include "social/social_api.h"
#include "store/database.h"

namespace tolvani {

// Registers "list_chats" and "mark_chat_read".
void add_chat_calls(RpcCalls& rpc, Database& database, SocialApi& social);

}  // namespace tolvani
