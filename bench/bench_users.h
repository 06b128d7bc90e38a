#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tolvani::bench {

struct BenchUser {
    std::string id;
    std::string token;
};

// Registers `count` fresh accounts on the server, several at a time.
std::vector<BenchUser> sign_up_users(std::uint16_t port, int count);
// Makes users 2k and 2k + 1 mutual friends, so that they may start a chat.
void befriend_pairs(std::uint16_t port, const std::vector<BenchUser>& users);

}  // namespace tolvani::bench
