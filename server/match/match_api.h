#pragma once

#include "match/match_service.h"
#include "match/push_service.h"
#include "net/rpc_registry.h"

namespace tolvani {

// Registers the remote calls of matches and push tokens.
void add_match_calls(RpcRegistry& rpc, MatchService& matches, PushService& push);

}  // namespace tolvani
