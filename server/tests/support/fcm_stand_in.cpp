#include "support/fcm_stand_in.h"

#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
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
    PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr);
    char* data = nullptr;
    long length = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<std::size_t>(length));
}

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

}  // namespace

FcmStandIn::FcmStandIn()
    : key_(EVP_RSA_gen(2048), &EVP_PKEY_free), acceptor_(io_, {asio::ip::make_address("127.0.0.1"), 0}) {
    asio::co_spawn(io_, accept_loop(), asio::detached);
    thread_ = std::thread([this] { io_.run(); });
}

FcmStandIn::~FcmStandIn() {
    io_.stop();
    thread_.join();
}

std::string FcmStandIn::url() const {
    return "http://127.0.0.1:" + std::to_string(acceptor_.local_endpoint().port());
}

void FcmStandIn::write_key_file(const std::filesystem::path& path) const {
    bj::object key_file{{"type", "service_account"},
                        {"project_id", "tolvani-test"},
                        {"private_key", private_key_pem(key_.get())},
                        {"client_email", kClientEmail},
                        {"token_uri", url() + "/token"}};
    std::ofstream(path) << bj::serialize(key_file);
}

void FcmStandIn::report_unregistered(const std::string& device_token) {
    std::lock_guard lock(mutex_);
    unregistered_.insert(device_token);
}

std::vector<bj::object> FcmStandIn::wait_for_messages(std::size_t count) {
    std::unique_lock lock(mutex_);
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
        asio::co_spawn(io_, serve(std::move(socket)), asio::detached);
    }
}

asio::awaitable<void> FcmStandIn::serve(asio::ip::tcp::socket socket) {
    boost::beast::flat_buffer buffer;
    try {
        for (;;) {
            http::request<http::string_body> request;
            co_await http::async_read(socket, buffer, request, asio::use_awaitable);
            auto [status, body] = answer(std::string(request.target()),
                                         std::string(request[http::field::authorization]), request.body());
            http::response<http::string_body> response(static_cast<http::status>(status), 11);
            response.set(http::field::content_type, "application/json");
            response.body() = body;
            response.keep_alive(request.keep_alive());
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
    bj::object message = bj::parse(body).at("message").as_object();
    std::lock_guard lock(mutex_);
    if (unregistered_.contains(std::string(message.at("token").as_string()))) {
        return unregistered_answer();
    }
    messages_.push_back(std::move(message));
    arrived_.notify_all();
    return {200, R"({"name":"projects/tolvani-test/messages/1"})"};
}

std::pair<unsigned, std::string> FcmStandIn::issue_token(const std::string& body) {
    std::lock_guard lock(mutex_);
    ++token_requests_;
    if (form_value(body, "grant_type") != "urn%3Aietf%3Aparams%3Aoauth%3Agrant-type%3Ajwt-bearer" ||
        !assertion_valid(form_value(body, "assertion"))) {
        return {400, R"({"error":"invalid_grant"})"};
    }
    return {200, bj::serialize(bj::object{
                     {"access_token", kAccessToken}, {"expires_in", 3600}, {"token_type", "Bearer"}})};
}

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
