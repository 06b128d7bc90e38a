#pragma once

#include <openssl/evp.h>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/json.hpp>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace tolvani::testing {

// A local stand-in for the push service: its OAuth2 token endpoint checks the RS256 assertion against
// the key it made, its messages endpoint records what arrives and reports chosen device tokens as
// unregistered or malformed, as the real service does. Answers for chosen tokens may be held back, as
// from a slow or overloaded service; requests are served concurrently on one thread.
class FcmStandIn {
  public:
    FcmStandIn();
    ~FcmStandIn();

    std::string url() const;
    // A service-account key file whose token endpoint is this stand-in.
    void write_key_file(const std::filesystem::path& path) const;
    void report_unregistered(const std::string& device_token);
    // 400 INVALID_ARGUMENT for the token itself, as FCM answers a token that is no registration token.
    void report_malformed(const std::string& device_token);
    // 400 INVALID_ARGUMENT for the message to this token rather than the token (an invalid data key).
    void refuse_message_to(const std::string& device_token);
    // Message requests for a device token that starts with `token_prefix` ("" for all) are answered
    // only after `delay`, or at release_held(); a later call for the same prefix replaces the delay.
    void hold_answers(const std::string& token_prefix, std::chrono::milliseconds delay);
    // Answers every held request now and holds no later one.
    void release_held();

    // The messages received so far, once there are at least `count`, or after ten seconds.
    std::vector<boost::json::object> wait_for_messages(std::size_t count);
    int token_requests();
    // Message requests received for device tokens that start with `token_prefix`, answered or held.
    int requests_for(const std::string& token_prefix);
    // Messages accepted for this device token.
    int delivered_to(const std::string& device_token);

  private:
    boost::asio::awaitable<void> accept_loop();
    boost::asio::awaitable<void> serve(boost::asio::ip::tcp::socket socket);
    std::pair<unsigned, std::string> answer(const std::string& target, const std::string& authorization,
                                            const std::string& body);
    std::pair<unsigned, std::string> issue_token(const std::string& body);
    bool assertion_valid(const std::string& assertion) const;
    std::chrono::milliseconds delay_for(const std::string& target, const std::string& body);

    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key_;
    boost::asio::io_context io_;
    boost::asio::ip::tcp::acceptor acceptor_;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<boost::json::object> messages_;
    std::set<std::string> unregistered_;
    std::set<std::string> malformed_;
    std::set<std::string> refused_;
    std::map<std::string, std::chrono::milliseconds> held_prefixes_;
    std::map<std::string, int> requests_by_token_;
    std::set<boost::asio::steady_timer*> held_timers_;  // of the I/O thread only
    int token_requests_ = 0;
};

}  // namespace tolvani::testing
