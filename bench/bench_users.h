#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "testing/http_client.h"

namespace tolvani::bench {

struct BenchUser {
    std::string id;
    std::string token;
};

// Registers `count` fresh accounts on the server, several at a time.
std::vector<BenchUser> sign_up_users(std::uint16_t port, int count);

// Sends a friend request from `from` to `to` (accepting one from `to`).
void befriend(testing::HttpClient& client, const BenchUser& from, const BenchUser& to);
// Makes each pair of users (0 and 1, 2 and 3, …) mutual friends.
void befriend_pairs(std::uint16_t port, const std::vector<BenchUser>& users);

}  // namespace tolvani::bench
