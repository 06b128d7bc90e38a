/*
 * Prepares accounts with access tokens for load runs, either by signing up over HTTP or by writing
 * rows to the database and then signing in. Both ways end in sign_in(), which a fixed set of
 * worker threads calls, and return the users in index order. A random part in the names keeps the
 * accounts of separate runs apart. Friendships are written along with the rows, or made over HTTP
 * by a request in each direction.
 */
#include "bench_users.h"

#include <sodium.h>

#include <algorithm>
#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http.hpp>
#include <boost/json.hpp>
#include <functional>
#include <stdexcept>
#include <thread>

#include "core/base64.h"
#include "core/clock.h"
#include "core/ids.h"
#include "core/timestamp.h"
#include "store/database.h"
#include "store/friend_repository.h"
#include "store/user_repository.h"
#include "testing/http_client.h"

namespace tolvani::bench {
namespace asio = boost::asio;
namespace http = boost::beast::http;
namespace bj = boost::json;

namespace {

// The server hashes a few passwords at a time; more requests in flight only queue there.
constexpr int kParallelSignUps = 8;
// Must stay even: pairs are made within one transaction's rows, so an odd size would split a pair
// at every boundary and leave both without their friend.
constexpr int kSeededPerTransaction = 1000;
// Shared by the stored hash and the sign-in request, which have to agree for seeded accounts to
// get in.
constexpr const char* kPassword = "bench-password";

std::string email_of(const std::string& name) {
    return name + "@bench.example";
}

// Signs in (or, with `create`, up) by e-mail; gives the account's id and access token.
BenchUser sign_in(std::uint16_t port, const std::string& name, bool create) {
    asio::io_context io;
    boost::beast::tcp_stream stream(io);
    stream.connect(asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
    http::request<http::string_body> request(http::verb::post, "/v1/auth/email", 11);
    request.set(http::field::host, "127.0.0.1");
    request.set(http::field::content_type, "application/json");
    request.set(http::field::authorization, "Basic " + base64_encode("defaultkey:", Base64::kStandard));
    request.body() =
        bj::serialize(bj::object{{"email", email_of(name)}, {"password", kPassword}, {"create", create}});
    request.prepare_payload();
    http::write(stream, request);
    boost::beast::flat_buffer buffer;
    http::response<http::string_body> response;
    http::read(stream, buffer, response);
    if (response.result() != http::status::ok) {
        throw std::runtime_error("sign-in failed: " + response.body());
    }
    std::string token(bj::parse(response.body()).at("token").as_string());
    // The token has three parts joined by dots, and the claims are the middle one. In
    // "aaa.bbbb.cc" the dots are at 3 and 8, so substr(4, 4) gives "bbbb". The signature is not
    // checked, as only the account's id is wanted.
    std::size_t first = token.find('.');
    std::size_t second = token.find('.', first + 1);
    std::string claims =
        base64_decode(token.substr(first + 1, second - first - 1), Base64::kUrlSafeUnpadded).value();
    return {std::string(bj::parse(claims).at("sub").as_string()), token};
}

// Runs make(index) for every index below `count`, several at a time.
std::vector<BenchUser> in_parallel(int count, const std::function<BenchUser(int index)>& make) {
    // Sized up front so that each worker writes to its own element without a lock and nothing is
    // moved while they run.
    std::vector<BenchUser> users(count);
    std::atomic<int> next{0};
    std::vector<std::thread> workers;
    for (int i = 0; i < kParallelSignUps; ++i) {
        workers.emplace_back([&] {
            // The atomic counter hands out each index once. With a count of 3, the workers share
            // 0, 1 and 2, and whoever draws 3 or more stops.
            for (int index = next++; index < count; index = next++) {
                users[index] = make(index);
            }
        });
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
    return users;
}

// The string holds the salt and the cost settings beside the hash, so a check reads the low cost
// from it and needs no other setting. sodium_init gives 1 when already started, so only a negative
// result is a failure.
std::string cheapest_hash(const std::string& password) {
    if (sodium_init() < 0) {
        throw std::runtime_error("libsodium did not start");
    }
    char stored[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(stored, password.data(), password.size(), crypto_pwhash_OPSLIMIT_MIN,
                          crypto_pwhash_MEMLIMIT_MIN) != 0) {
        throw std::runtime_error("password hashing failed");
    }
    return stored;
}

void store_friend_pairs(const std::string& database_url, const std::vector<std::string>& names) {
    Database database(database_url, 1);
    std::string password_hash = cheapest_hash(kPassword);
    // Works in batches: 2500 names are stored as 0 to 999, 1000 to 1999 and 2000 to 2499, the last
    // cut short by std::min.
    for (std::size_t first = 0; first < names.size(); first += kSeededPerTransaction) {
        auto store = [&](soci::session& session) {
            UserRepository users(session);
            FriendRepository friends(session);
            std::size_t end = std::min(names.size(), first + kSeededPerTransaction);
            std::vector<UserRow> rows;
            for (std::size_t i = first; i < end; ++i) {
                rows.push_back({random_uuid(), names[i], "", "", email_of(names[i])});
                users.insert(rows.back(), password_hash, unix_seconds());
            }
            // With an odd number of rows the last account gets no friend: 5 rows give the pairs
            // 0-1 and 2-3. Each friendship is set from both sides.
            for (std::size_t i = 0; i + 1 < rows.size(); i += 2) {
                friends.set(rows[i].id, rows[i + 1].id, FriendState::kMutual, unix_micros());
                friends.set(rows[i + 1].id, rows[i].id, FriendState::kMutual, unix_micros());
            }
        };
        database.with_transaction(store);
    }
}

}  // namespace

// The sender is known by the token alone; the body names only the receiver. No answer and any
// status but 200 both throw.
void befriend(testing::HttpClient& client, const BenchUser& from, const BenchUser& to) {
    bj::object body{{"ids", bj::array{bj::value(to.id)}}};
    auto answer =
        client.try_send(http::verb::post, "/v1/friends", bj::serialize(body), "Bearer " + from.token);
    if (!answer || answer->status != 200) {
        throw std::runtime_error("friend request failed");
    }
}

// The second call answers the first, so the order within a pair makes a request and then accepts
// it. One kept-alive connection carries them all, and an odd last user is left out.
void befriend_pairs(std::uint16_t port, const std::vector<BenchUser>& users) {
    testing::HttpClient client(port, testing::HttpClient::Connection::kKeptAlive);
    for (std::size_t i = 0; i + 1 < users.size(); i += 2) {
        befriend(client, users[i], users[i + 1]);
        befriend(client, users[i + 1], users[i]);
    }
}

std::vector<BenchUser> sign_up_users(std::uint16_t port, int count) {
    std::string run = random_token(6);
    return in_parallel(
        count, [&](int index) { return sign_in(port, "bench" + run + "_" + std::to_string(index), true); });
}

std::vector<BenchUser> seed_friend_pairs(const std::string& database_url, std::uint16_t port, int count) {
    std::string run = random_token(6);
    std::vector<std::string> names;
    for (int index = 0; index < count; ++index) {
        names.push_back("b" + run + "_" + std::to_string(index));
    }
    // Has to finish before the sign-ins below, which pass create as false and so need the accounts
    // to be there.
    store_friend_pairs(database_url, names);
    return in_parallel(count, [&](int index) { return sign_in(port, names[index], false); });
}

}  // namespace tolvani::bench
