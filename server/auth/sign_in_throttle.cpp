#include "auth/sign_in_throttle.h"

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "core/address_group.h"
#include "core/clock.h"
#include "core/status.h"
#include "store/sign_in_failure_repository.h"

namespace tolvani {
namespace asio = boost::asio;

std::string SignInThrottle::address_group(const std::string& client_address) {
    return tolvani::address_group(client_address);
}

SignInThrottle::Keys SignInThrottle::keys_of(const std::string& email, const std::string& client_address) {
    std::string group = address_group(client_address);
    return {"pair:" + email + " " + group, "address:" + group, "email:" + email};
}

asio::awaitable<void> SignInThrottle::admit(std::string email, std::string client_address) {
    Keys keys = keys_of(email, client_address);
    long long now = unix_seconds();
    long long start = window_start(now);
    int email_failures = co_await database_.transact([&](soci::session& session) {
        SignInFailureRepository failures(session);
        failures.remove_older_than(start);
        bool over = failures.add(keys.email_and_address, start, now) >
                        static_cast<int>(limits_.failures_per_email_and_address) ||
                    failures.add(keys.address, start, now) > static_cast<int>(limits_.failures_per_address);
        if (over) {
            // Rolls the counts back: a refused attempt is no guess.
            throw ApiError(
                StatusCode::kResourceExhausted,
                "Zu viele fehlgeschlagene Anmeldeversuche. Bitte warte eine Viertelstunde und versuche "
                "es dann erneut.");
        }
        return failures.add(keys.email, start, now) - 1;
    });
    if (email_failures >= static_cast<int>(limits_.failures_per_email_and_address)) {
        asio::steady_timer pause(co_await asio::this_coro::executor, kSlowDown);
        co_await pause.async_wait(asio::use_awaitable);
    }
}

asio::awaitable<void> SignInThrottle::forgive(std::string email, std::string client_address, bool signed_in) {
    Keys keys = keys_of(email, client_address);
    co_await database_.transact([&](soci::session& session) {
        SignInFailureRepository failures(session);
        if (signed_in) {
            failures.clear(keys.email_and_address);
        } else {
            failures.take_back(keys.email_and_address);
        }
        failures.take_back(keys.address);
        failures.take_back(keys.email);
    });
}

}  // namespace tolvani
