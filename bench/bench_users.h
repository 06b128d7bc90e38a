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

}  // namespace tolvani::bench
