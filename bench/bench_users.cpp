#include "bench_users.h"

#include <boost/json.hpp>
#include <future>
#include <stdexcept>

#include "bench_client.h"
#include "core/base64.h"
#include "core/ids.h"

namespace tolvani::bench {
namespace bj = boost::json;
namespace http = boost::beast::http;

namespace {

BenchUser sign_up(BenchClient& client) {
    std::string authorization = "Basic " + base64_encode(std::string(kServerKey) + ":", Base64::kStandard);
    bj::object body{{"email", "bench-" + random_token(12) + "@example.org"},
                    {"password", "bench-password"},
                    {"create", true}};
    auto answer = client.send(http::verb::post, "/v1/auth/email", bj::serialize(body), authorization);
    if (!answer || answer->first != 200) {
        throw std::runtime_error("sign-up failed");
    }
    std::string token(bj::parse(answer->second).at("token").as_string());
    std::string payload =
        base64_decode(token.substr(token.find('.') + 1, token.rfind('.') - token.find('.') - 1),
                      Base64::kUrlSafeUnpadded)
            .value_or("{}");
    return {std::string(bj::parse(payload).at("sub").as_string()), token};
}

void befriend(BenchClient& client, const BenchUser& from, const BenchUser& to) {
    bj::object body{{"ids", bj::array{bj::value(to.id)}}};
    auto answer = client.send(http::verb::post, "/v1/friends", bj::serialize(body), "Bearer " + from.token);
    if (!answer || answer->first != 200) {
        throw std::runtime_error("friend request failed");
    }
}

Table make_table(std::uint16_t port, std::size_t size) {
    BenchClient client(port);
    Table table;
    for (std::size_t i = 0; i < size; ++i) {
        table.push_back(sign_up(client));
    }
    for (std::size_t a = 0; a < size; ++a) {
        for (std::size_t b = a + 1; b < size; ++b) {
            befriend(client, table[a], table[b]);
            befriend(client, table[b], table[a]);
        }
    }
    return table;
}

}  // namespace

std::vector<Table> make_tables(std::uint16_t port, int count) {
    std::vector<std::future<Table>> made;
    for (int i = 0; i < count; ++i) {
        made.push_back(std::async(std::launch::async, make_table, port, static_cast<std::size_t>(i % 4 + 1)));
    }
    std::vector<Table> tables;
    for (auto& table : made) {
        tables.push_back(table.get());
    }
    return tables;
}

}  // namespace tolvani::bench
