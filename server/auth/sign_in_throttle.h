#pragma once

#include <boost/asio/awaitable.hpp>
#include <chrono>
#include <optional>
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
// but never lock its owner out. Attempts in flight are counted apart from failures: an attempt waits
// while its failures and the attempts in flight together fill a limit, so that attempts sent in
// parallel cannot pass it, and a right password in flight never counts as a failure.
class SignInThrottle {
  public:
    enum class Outcome {
        // The owner got in from here: this address's failures for the e-mail are forgiven.
        kSignedIn,
        // A wrong password or an unknown e-mail address.
        kFailed,
        // Failed for another reason than the password, e.g. a taken username.
        kNoGuess,
    };

    SignInThrottle(Database& database, SignInLimits limits) : database_(database), limits_(limits) {}

    // Failures are counted over this window.
    static constexpr std::chrono::minutes kWindow{15};
    // How long an attempt on an e-mail address waits once it has failed often from anywhere.
    static constexpr std::chrono::seconds kSlowDown{1};
    // How often an attempt that waits for attempts in flight looks again, and for how long at most.
    static constexpr std::chrono::milliseconds kRecheck{50};
    static constexpr std::chrono::seconds kLongestWait{30};

    // Counts the attempt as in flight; throws ApiError 8 (counting nothing) when its address has failed
    // as often as allowed, or when attempts in flight kept the limit full for kLongestWait.
    boost::asio::awaitable<void> admit(std::string email, std::string client_address);
    // Ends an admitted attempt.
    boost::asio::awaitable<void> settle(std::string email, std::string client_address, Outcome outcome);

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
    // None, counting nothing, while attempts in flight fill a limit; else the e-mail's failures.
    boost::asio::awaitable<std::optional<int>> try_admit(const Keys& keys);

    Database& database_;
    SignInLimits limits_;
};

}  // namespace tolvani
