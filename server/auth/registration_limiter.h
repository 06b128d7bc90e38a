#pragma once

#include <mutex>
#include <string>

#include "auth/rate_limiter.h"

namespace tolvani {

struct RegistrationLimits {
    // Accounts one client address (an IPv6 /64) may create on one node in an hour, at once at most.
    unsigned per_address_per_hour;
    // Accounts the node creates in a minute from all addresses together, at once at most.
    unsigned per_node_per_minute;
};

// Bounds how many accounts are made, so that throw-away accounts cannot multiply a user's fair share
// and every registration's password hash is paid for by few. Safe across threads.
class RegistrationLimiter {
  public:
    explicit RegistrationLimiter(RegistrationLimits limits);

    // Takes one registration for the client address; throws ApiError 8 (taking none) when the address
    // or the node has made as many accounts as allowed.
    void take(const std::string& client_address);

  private:
    std::mutex mutex_;
    RateLimiter per_address_;
    RateLimiter per_node_;
};

}  // namespace tolvani
