/*
 * Signs up all the users in one batch, then deals them out in order to tables of one to four and
 * befriends the players within each table over one kept-alive connection.
 */
#include "match_tables.h"

#include <boost/json.hpp>
#include <stdexcept>

#include "testing/http_client.h"

namespace tolvani::bench {
namespace bj = boost::json;

namespace {

// Cycles through the sizes by table index: table 0 gets one player, and table 5 gets 5 % 4 + 1 =
// 2.
std::size_t table_size(int table) {
    return static_cast<std::size_t>(table % 4 + 1);
}

}  // namespace

std::vector<Table> make_tables(std::uint16_t port, int count) {
    int users_needed = 0;
    for (int table = 0; table < count; ++table) {
        users_needed += static_cast<int>(table_size(table));
    }
    std::vector<BenchUser> users = sign_up_users(port, users_needed);
    testing::HttpClient client(port, testing::HttpClient::Connection::kKeptAlive);
    std::vector<Table> tables;
    auto next = users.begin();
    for (int table = 0; table < count; ++table) {
        Table players(next, next + static_cast<long>(table_size(table)));
        next += static_cast<long>(players.size());
        for (std::size_t a = 0; a < players.size(); ++a) {
            // Starting after `a` visits each pair once, so a table of four makes 6 pairs and 12
            // calls, and a table of one makes none.
            for (std::size_t b = a + 1; b < players.size(); ++b) {
                befriend(client, players[a], players[b]);
                befriend(client, players[b], players[a]);
            }
        }
        tables.push_back(std::move(players));
    }
    return tables;
}

}  // namespace tolvani::bench
