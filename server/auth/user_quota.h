#pragma once

#include <boost/asio/awaitable.hpp>
#include <chrono>
#include <mutex>
#include <string>
#include <unordered_map>

#include "auth/rate_limiter.h"
#include "core/caller.h"

namespace tolvani {

struct QuotaLimits {
    unsigned requests_in_flight = 16;
    unsigned writes_per_minute = 300;
    unsigned costly_reads_per_minute = 300;
};

// Each user's fair share of the server, so that one account's flood leaves others their latency.
// Checked on the user id of a verified token, before the request reaches the database. Safe across
// threads.
class UserQuota {
  public:
    // A slot of the user's requests in flight, given back when destroyed.
    class Ticket {
      public:
        Ticket(UserQuota& quota, std::string user_id) : quota_(&quota), user_id_(std::move(user_id)) {}
        Ticket(Ticket&& other) noexcept : quota_(other.quota_), user_id_(std::move(other.user_id_)) {
            other.quota_ = nullptr;
        }
        Ticket(const Ticket&) = delete;
        Ticket& operator=(const Ticket&) = delete;
        Ticket& operator=(Ticket&&) = delete;
        ~Ticket();

      private:
        UserQuota* quota_;
        std::string user_id_;
    };

    // How long a request refused for its user's share waits before it is answered.
    static constexpr std::chrono::seconds kRefusalDelay{1};

    explicit UserQuota(QuotaLimits limits);

    // Throws ApiError 8 when the user has as many requests in flight as allowed or has used up the
    // allowance of `cost`.
    Ticket enter(const std::string& user_id, Cost cost);
    // As enter, but throws only after kRefusalDelay: a flood answered at once would still take the
    // network threads from everybody else, a refusal that takes its time slows it to a trickle.
    boost::asio::awaitable<Ticket> enter_or_refuse_later(std::string user_id, Cost cost);
    // The allowance alone, for requests on a socket (answered one at a time anyway).
    void charge(const std::string& user_id, Cost cost);

  private:
    void leave(const std::string& user_id);

    QuotaLimits limits_;
    std::mutex mutex_;
    std::unordered_map<std::string, unsigned> in_flight_;
    RateLimiter writes_;
    RateLimiter costly_reads_;
};

}  // namespace tolvani
