/*
 * Runs a small HTTP server on a free loopback port, where coroutines on one background thread
 * accept connections and answer requests. A client posts a signed assertion to /token, gets a
 * fixed access token and sends messages under it. delay_for counts a message request and may hold
 * it; answer then accepts or refuses it. Test threads set the refusals and read the records under
 * mutex_, while the held timers belong to the I/O thread alone, so release_held posts their
 * cancellation there.
 */
#include "support/fcm_stand_in.h"

#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <algorithm>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <fstream>

#include "core/base64.h"

namespace tolvani::testing {
namespace asio = boost::asio;
namespace http = boost::beast::http;
namespace bj = boost::json;

namespace {

constexpr const char* kAccessToken = "stand-in-access-token";
constexpr const char* kClientEmail = "push@tolvani-test.example";

std::string private_key_pem(EVP_PKEY* key) {
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), &BIO_free);
    // With no cipher and no passphrase the PEM is written unencrypted.
    PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr);
    char* data = nullptr;
    // The bytes still belong to the BIO, so they are copied into the string before the BIO is
    // freed on return.
    long length = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<std::size_t>(length));
}

// Gives the raw value, still percent-encoded, or "" when the name is absent. In
// "grant_type=a&assertion=b" the name is at 0, the value starts at 0 + 10 + 1 = 11 and '&' is at
// 12, which leaves "a". For the last field find() gives npos, and substr cuts the huge length at
// the end of the body.
std::string form_value(const std::string& body, const std::string& name) {
    std::size_t start = body.find(name + "=");
    if (start == std::string::npos) {
        return "";
    }
    start += name.size() + 1;
    return body.substr(start, body.find('&', start) - start);
}

std::pair<unsigned, std::string> unregistered_answer() {
    bj::object error{{"code", 404},
                     {"status", "NOT_FOUND"},
                     {"details", bj::array{bj::object{{"errorCode", "UNREGISTERED"}}}}};
    return {404, bj::serialize(bj::object{{"error", std::move(error)}})};
}

// The answers of FCM's HTTP v1 API to a token that is no registration token, and to a message with a
// field it refuses.
std::pair<unsigned, std::string> invalid_argument_answer(std::string_view message, bj::array details) {
    // The FcmError detail goes ahead of those the caller passed, so both kinds of refusal carry
    // the same errorCode in the same place.
    details.insert(details.begin(),
                   bj::object{{"@type", "type.googleapis.com/google.firebase.fcm.v1.FcmError"},
                              {"errorCode", "INVALID_ARGUMENT"}});
    bj::object error{
        {"code", 400}, {"message", message}, {"status", "INVALID_ARGUMENT"}, {"details", std::move(details)}};
    return {400, bj::serialize(bj::object{{"error", std::move(error)}})};
}

std::pair<unsigned, std::string> malformed_answer() {
    return invalid_argument_answer("The registration token is not a valid FCM registration token", {});
}

// Status and errorCode equal those of malformed_answer; the BadRequest detail that names a field
// is what tells a client that the message is at fault and not the token.
std::pair<unsigned, std::string> refused_message_answer() {
    bj::object violation{{"field", "message.data[0].key"}, {"description", "Invalid data key: from"}};
    return invalid_argument_answer(
        "Request contains an invalid argument.",
        bj::array{bj::object{{"@type", "type.googleapis.com/google.rpc.BadRequest"},
                             {"fieldViolations", bj::array{std::move(violation)}}}});
}

// The device token of a messages request, or "" for any other.
std::string device_token_of(const std::string& body) {
    // Parsing into an error code keeps a body that is not JSON from throwing; each later step
    // passes a null pointer on when its part is missing or of another type.
    boost::system::error_code error;
    bj::value json = bj::parse(body, error);
    const bj::value* message = !error && json.is_object() ? json.as_object().if_contains("message") : nullptr;
    const bj::value* token =
        message && message->is_object() ? message->as_object().if_contains("token") : nullptr;
    return token && token->is_string() ? std::string(token->as_string()) : std::string();
}

}  // namespace

// Port 0 lets the system pick a free port, which url() reads back. The thread is started in the
// body, when all members exist, even those declared after thread_.
FcmStandIn::FcmStandIn()
    : key_(EVP_RSA_gen(2048), &EVP_PKEY_free), acceptor_(io_, {asio::ip::make_address("127.0.0.1"), 0}) {
    // Spawned before the thread starts, so that run() finds work and does not return at once.
    asio::co_spawn(io_, accept_loop(), asio::detached);
    thread_ = std::thread([this] { io_.run(); });
}

// stop() makes run() return even while connections are open or answers are held; the join must
// come before the members that the thread uses are destroyed.
FcmStandIn::~FcmStandIn() {
    io_.stop();
    thread_.join();
}

std::string FcmStandIn::url() const {
    return "http://127.0.0.1:" + std::to_string(acceptor_.local_endpoint().port());
}

void FcmStandIn::write_key_file(const std::filesystem::path& path) const {
    // These values are checked again elsewhere and must change together: the project id is part of
    // the target in answer(), and the e-mail and token address are the iss and aud claims in
    // assertion_valid().
    bj::object key_file{{"type", "service_account"},
                        {"project_id", "tolvani-test"},
                        {"private_key", private_key_pem(key_.get())},
                        {"client_email", kClientEmail},
                        {"token_uri", url() + "/token"}};
    std::ofstream(path) << bj::serialize(key_file);
}

// The mark lasts as long as the object. For a token marked in several ways, answer() tests
// unregistered first, then malformed, then refused.
void FcmStandIn::report_unregistered(const std::string& device_token) {
    std::lock_guard lock(mutex_);
    unregistered_.insert(device_token);
}

void FcmStandIn::report_malformed(const std::string& device_token) {
    std::lock_guard lock(mutex_);
    malformed_.insert(device_token);
}

void FcmStandIn::refuse_message_to(const std::string& device_token) {
    std::lock_guard lock(mutex_);
    refused_.insert(device_token);
}

void FcmStandIn::hold_answers(const std::string& token_prefix, std::chrono::milliseconds delay) {
    std::lock_guard lock(mutex_);
    // Applies to requests that reach delay_for() from now on; a timer already running keeps its
    // delay.
    held_prefixes_[token_prefix] = delay;
}

// The prefixes go first, so no later request is held. A request that had read its delay before
// that has its timer in the set when the posted handler runs, because serve() does not suspend
// between the two.
void FcmStandIn::release_held() {
    {
        std::lock_guard lock(mutex_);
        held_prefixes_.clear();
    }
    asio::post(io_, [this] {
        for (asio::steady_timer* timer : held_timers_) {
            // The cancelled waits complete through the io_context after this handler, so serve()
            // does not erase from the set during the loop.
            timer->cancel();
        }
    });
}

int FcmStandIn::requests_for(const std::string& token_prefix) {
    std::lock_guard lock(mutex_);
    int count = 0;
    // The map is sorted, so tokens with the same prefix are neighbours. With "aa": 1, "ab1": 2,
    // "ab2": 3 and "b": 4, the prefix "ab" starts at "ab1", stops at "b" and gives 5.
    for (auto it = requests_by_token_.lower_bound(token_prefix);
         it != requests_by_token_.end() && it->first.starts_with(token_prefix); ++it) {
        count += it->second;
    }
    return count;
}

// Refused messages are not stored in messages_, so they count in requests_for() but not here.
int FcmStandIn::delivered_to(const std::string& device_token) {
    std::lock_guard lock(mutex_);
    return static_cast<int>(std::count_if(messages_.begin(), messages_.end(), [&](const bj::object& message) {
        const bj::value& token = message.at("token");
        return token.is_string() && token.as_string() == device_token;
    }));
}

// Has a side effect: it counts the request, so serve() calls it once per request. Token requests
// are neither counted nor held.
std::chrono::milliseconds FcmStandIn::delay_for(const std::string& target, const std::string& body) {
    if (target == "/token") {
        return {};
    }
    std::string token = device_token_of(body);
    std::lock_guard lock(mutex_);
    ++requests_by_token_[token];
    std::chrono::milliseconds delay{0};
    // The last match wins, and as a shorter prefix sorts before a longer one that starts with it,
    // that is the longest. With "" at 5000 ms and "a" at 0 ms, the token "a1" gets 0 and is
    // answered at once.
    for (const auto& [prefix, prefix_delay] : held_prefixes_) {
        if (token.starts_with(prefix)) {
            delay = prefix_delay;
        }
    }
    return delay;
}

std::vector<bj::object> FcmStandIn::wait_for_messages(std::size_t count) {
    std::unique_lock lock(mutex_);
    // The result of the wait is dropped, so after a timeout the caller gets fewer messages than
    // `count` and has to check the size. The messages are copied out and stay stored, so `count`
    // is a total since the start.
    arrived_.wait_for(lock, std::chrono::seconds(10), [&] { return messages_.size() >= count; });
    return messages_;
}

int FcmStandIn::token_requests() {
    std::lock_guard lock(mutex_);
    return token_requests_;
}

asio::awaitable<void> FcmStandIn::accept_loop() {
    for (;;) {
        asio::ip::tcp::socket socket = co_await acceptor_.async_accept(asio::use_awaitable);
        // Each connection has its own coroutine, so a held answer on one does not delay the
        // others.
        asio::co_spawn(io_, serve(std::move(socket)), asio::detached);
    }
}

asio::awaitable<void> FcmStandIn::serve(asio::ip::tcp::socket socket) {
    // Kept across requests, since a read may already take in bytes of the next one.
    boost::beast::flat_buffer buffer;
    try {
        for (;;) {
            http::request<http::string_body> request;
            co_await http::async_read(socket, buffer, request, asio::use_awaitable);
            if (std::chrono::milliseconds delay = delay_for(std::string(request.target()), request.body());
                delay.count() > 0) {
                asio::steady_timer timer(io_, delay);
                // The pointer is to a local of this coroutine, so it must leave the set before the
                // timer goes out of scope.
                held_timers_.insert(&timer);
                boost::system::error_code ignored;
                // Cancellation ends the wait with an error; redirecting it lets the request go on
                // to its answer instead of throwing into the catch below, which would drop the
                // connection.
                co_await timer.async_wait(asio::redirect_error(asio::use_awaitable, ignored));
                held_timers_.erase(&timer);
            }
            auto [status, body] = answer(std::string(request.target()),
                                         std::string(request[http::field::authorization]), request.body());
            http::response<http::string_body> response(static_cast<http::status>(status), 11);
            response.set(http::field::content_type, "application/json");
            response.body() = body;
            response.keep_alive(request.keep_alive());
            // Sets Content-Length from the body, so it has to follow the body.
            response.prepare_payload();
            co_await http::async_write(socket, response, asio::use_awaitable);
        }
    } catch (const std::exception&) {
        // The client closed the connection.
    }
}

std::pair<unsigned, std::string> FcmStandIn::answer(const std::string& target,
                                                    const std::string& authorization,
                                                    const std::string& body) {
    if (target == "/token") {
        return issue_token(body);
    }
    if (target != "/v1/projects/tolvani-test/messages:send" ||
        authorization != std::string("Bearer ") + kAccessToken) {
        return {401, R"({"error":{"code":401,"status":"UNAUTHENTICATED"}})"};
    }
    // A body that is not JSON or has no message object throws, and serve() then ends the
    // connection without an answer.
    bj::object message = bj::parse(body).at("message").as_object();
    std::lock_guard lock(mutex_);
    std::string token(message.at("token").as_string());
    if (unregistered_.contains(token)) {
        return unregistered_answer();
    }
    if (malformed_.contains(token)) {
        return malformed_answer();
    }
    if (refused_.contains(token)) {
        return refused_message_answer();
    }
    messages_.push_back(std::move(message));
    // Refusals return earlier, so waiting tests wake for accepted messages only.
    arrived_.notify_all();
    return {200, R"({"name":"projects/tolvani-test/messages/1"})"};
}

std::pair<unsigned, std::string> FcmStandIn::issue_token(const std::string& body) {
    std::lock_guard lock(mutex_);
    // Counted before the checks, so refused token requests are included.
    ++token_requests_;
    // form_value() does not decode, so the grant type is compared in its percent-encoded form,
    // with %3A for ':'.
    if (form_value(body, "grant_type") != "urn%3Aietf%3Aparams%3Aoauth%3Agrant-type%3Ajwt-bearer" ||
        !assertion_valid(form_value(body, "assertion"))) {
        return {400, R"({"error":"invalid_grant"})"};
    }
    return {200, bj::serialize(bj::object{
                     {"access_token", kAccessToken}, {"expires_in", 3600}, {"token_type", "Bearer"}})};
}

// Splits "h.c.s" at the last dot into the signed text "h.c" and the signature "s", then takes the
// claims "c" after the first dot. issue_token() calls this with mutex_ held, so nothing here may
// lock it.
bool FcmStandIn::assertion_valid(const std::string& assertion) const {
    std::size_t second_dot = assertion.rfind('.');
    std::string signing_input = assertion.substr(0, second_dot);
    std::optional<std::string> signature =
        base64_decode(assertion.substr(second_dot + 1), Base64::kUrlSafeUnpadded);
    std::optional<std::string> claims_text =
        base64_decode(signing_input.substr(signing_input.find('.') + 1), Base64::kUrlSafeUnpadded);
    if (!signature || !claims_text) {
        return false;
    }
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // OpenSSL reports a mismatch as 0 and other failures possibly as negative values, so only 1
    // counts as verified.
    bool signed_by_key =
        EVP_DigestVerifyInit(context.get(), nullptr, EVP_sha256(), nullptr, key_.get()) == 1 &&
        EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature->data()),
                         signature->size(), reinterpret_cast<const unsigned char*>(signing_input.data()),
                         signing_input.size()) == 1;
    bj::value claims = bj::parse(*claims_text);
    auto claim = [&](const char* name) { return std::string(claims.at(name).as_string()); };
    return signed_by_key && claim("iss") == kClientEmail && claim("aud") == url() + "/token" &&
           claim("scope") == "https://www.googleapis.com/auth/firebase.messaging";
}

}  // namespace tolvani::testing
