#pragma once

#include "net/rpc_registry.h"
#include "push/push_service.h"

namespace tolvani {

// Registers "register_push_token" and "unregister_push_token".
void add_push_calls(RpcCalls& rpc, PushService& push);

}  // namespace tolvani
