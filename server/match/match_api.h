#pragma once

#include "match/match_service.h"
#include "metrics/metrics.h"
#include "net/rpc_registry.h"

namespace tolvani {

// Registers the remote calls of matches; `moves` counts what submit_move did.
void add_match_calls(RpcCalls& rpc, MatchService& matches, MoveMetrics& moves);

}  // namespace tolvani
