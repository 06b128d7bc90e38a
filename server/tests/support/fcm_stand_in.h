#pragma once

#include <openssl/evp.h>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/json.hpp>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace tolvani::testing {

// A local stand-in for the push service: its OAuth2 token endpoint checks the RS256 assertion against
// the key it made, its messages endpoint records what arrives and reports chosen device tokens as
// unregistered, as the real service does.
class FcmStandIn {
  public:
    FcmStandIn();
    ~FcmStandIn();

    std::string url() const;
    // A service-account key file whose token endpoint is this stand-in.
    void write_key_file(const std::filesystem::path& path) const;
    void report_unregistered(const std::string& device_token);

    // The messages received so far, once there are at least `count`, or after ten seconds.
    std::vector<boost::json::object> wait_for_messages(std::size_t count);
    int token_requests();

  private:
    boost::asio::awaitable<void> accept_loop();
    boost::asio::awaitable<void> serve(boost::asio::ip::tcp::socket socket);
    std::pair<unsigned, std::string> answer(const std::string& target, const std::string& authorization,
                                            const std::string& body);
    std::pair<unsigned, std::string> issue_token(const std::string& body);
    bool assertion_valid(const std::string& assertion) const;

    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key_;
    boost::asio::io_context io_;
    boost::asio::ip::tcp::acceptor acceptor_;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<boost::json::object> messages_;
    std::set<std::string> unregistered_;
    int token_requests_ = 0;
};

}  // namespace tolvani::testing
