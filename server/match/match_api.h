#pragma once

#include "match/match_service.h"
#include "net/rpc_registry.h"

namespace tolvani {

// Registers the remote calls of matches.
void add_match_calls(RpcCalls& rpc, MatchService& matches);

}  // namespace tolvani
