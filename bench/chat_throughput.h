#pragma once

#include <cstdint>
#include <vector>

#include "bench_users.h"

namespace tolvani::bench {

// Chat messages delivered per second to the users of each node.
struct ChatThroughput {
    std::vector<double> delivered_per_second;  // by node
    long errors = 0;
};

// Users in pairs (0 and 1, 2 and 3, …: mutual friends), each pair a direct chat with its two users on
// neighbouring nodes, each user writing the next message as soon as the last one is answered, for
// `seconds`. User i connects to node (i / 2 + i % 2) % nodes.
ChatThroughput run_chat_throughput(const std::vector<std::uint16_t>& ports,
                                   const std::vector<BenchUser>& users, double seconds);

}  // namespace tolvani::bench
