/*
 * Admits a user's request against a count of requests in flight and, for writes and costly reads,
 * a per-minute rate limiter. enter takes the slot first and charges second; the Ticket it returns
 * calls leave when it is destroyed. enter and leave both touch the shared counts under mutex_.
 */
#include "auth/user_quota.h"

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <optional>

#include "core/status.h"

namespace tolvani {

UserQuota::Ticket::~Ticket() {
    if (quota_) {
        quota_->leave(user_id_);
    }
}

UserQuota::UserQuota(QuotaLimits limits)
    : limits_(limits), writes_(limits.writes_per_minute), costly_reads_(limits.costly_reads_per_minute) {}

UserQuota::Ticket UserQuota::enter(const std::string& user_id, Cost cost) {
    {
        std::lock_guard lock(mutex_);
        unsigned& count = in_flight_[user_id];
        if (count >= limits_.requests_in_flight) {
            throw ApiError(StatusCode::kResourceExhausted,
                           "Zu viele gleichzeitige Anfragen. Bitte warte einen Moment.");
        }
        ++count;
    }
    // Made before charge, so that a throw there destroys the ticket and gives the slot back. The
    // lock above has ended by now, because leave takes the same mutex.
    Ticket ticket(*this, user_id);
    charge(user_id, cost);
    return ticket;
}

boost::asio::awaitable<UserQuota::Ticket> UserQuota::enter_or_refuse_later(std::string user_id, Cost cost) {
    std::optional<Ticket> ticket;
    std::optional<ApiError> refusal;
    try {
        ticket.emplace(enter(user_id, cost));
    } catch (const ApiError& error) {
        // A catch handler may not co_await, so the error is kept for after the wait.
        refusal = error;
    }
    if (ticket) {
        // Moving nulls quota_ in the source, so the slot is given back once.
        co_return std::move(*ticket);
    }
    boost::asio::steady_timer pause(co_await boost::asio::this_coro::executor, kRefusalDelay);
    co_await pause.async_wait(boost::asio::use_awaitable);
    throw *refusal;
}

void UserQuota::charge(const std::string& user_id, Cost cost) {
    RateLimiter* allowance = cost == Cost::kWrite        ? &writes_
                             : cost == Cost::kCostlyRead ? &costly_reads_
                                                         : nullptr;
    if (allowance && !allowance->try_acquire(user_id)) {
        throw ApiError(StatusCode::kResourceExhausted,
                       "Du sendest gerade zu viele Anfragen. Bitte warte einen Moment.");
    }
}

void UserQuota::leave(const std::string& user_id) {
    std::lock_guard lock(mutex_);
    auto entry = in_flight_.find(user_id);
    if (entry != in_flight_.end() && --entry->second == 0) {
        // Keeps the map to users with requests in flight.
        in_flight_.erase(entry);
    }
}

}  // namespace tolvani
