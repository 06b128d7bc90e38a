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

// Stores `count` accounts straight into the database of the running server at `port`, each pair (0 and 1,
// 2 and 3, …) mutual friends, then signs each in through the server for its token. They share one
// password hashed once at the lowest Argon2 cost, so set-up costs little Argon2 work while sign-in
// still runs the server's real check.
std::vector<BenchUser> seed_friend_pairs(const std::string& database_url, std::uint16_t port, int count);

// Sends a friend request from `from` to `to` (accepting one from `to`).
void befriend(testing::HttpClient& client, const BenchUser& from, const BenchUser& to);
// Makes each pair of users (0 and 1, 2 and 3, …) mutual friends.
void befriend_pairs(std::uint16_t port, const std::vector<BenchUser>& users);

}  // namespace tolvani::bench
