#pragma once

#include <boost/asio/awaitable.hpp>
#include <chrono>
#include <string>

#include "store/database.h"

namespace tolvani {

struct SignInLimits {
    // Failures one client address may have for one e-mail address within the window.
    unsigned failures_per_email_and_address;
    // Failures one client address (an IPv6 /64) may have for any e-mail addresses within the window.
    unsigned failures_per_address;
};

// Limits password guessing by failed sign-ins, counted in the database so that all nodes share them.
// An address is refused for its own failures only: failures from elsewhere slow an e-mail address down
// but never lock its owner out. Each attempt counts as failed until it succeeds, so that attempts sent
// in parallel cannot pass the limit before their failures are known.
class SignInThrottle {
  public:
    SignInThrottle(Database& database, SignInLimits limits) : database_(database), limits_(limits) {}

    // Failures are counted over this window.
    static constexpr std::chrono::minutes kWindow{15};
    // How long an attempt on an e-mail address waits once it has failed often from anywhere.
    static constexpr std::chrono::seconds kSlowDown{1};

    // Counts the attempt as failed; throws ApiError 8 (counting nothing) when that puts the address over
    // a limit, and waits first when the e-mail has failed often from anywhere.
    boost::asio::awaitable<void> admit(std::string email, std::string client_address);
    // The attempt was no guess: the owner got in from here (this address's failures for the e-mail are
    // forgiven), or it failed for another reason than the password.
    boost::asio::awaitable<void> forgive(std::string email, std::string client_address, bool signed_in);

    // The address as counted: IPv4 as it is, IPv6 by its /64, since one holder gets a whole /64.
    static std::string address_group(const std::string& client_address);

  private:
    struct Keys {
        std::string email_and_address;
        std::string address;
        std::string email;
    };
    static Keys keys_of(const std::string& email, const std::string& client_address);
    static long long window_start(long long now) {
        return now - std::chrono::duration_cast<std::chrono::seconds>(kWindow).count();
    }

    Database& database_;
    SignInLimits limits_;
};

}  // namespace tolvani
