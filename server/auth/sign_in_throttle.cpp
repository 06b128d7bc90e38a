/*
 * Admits, delays or refuses sign-in attempts by counters kept in the database. A caller awaits
 * admit() before checking the password and settle() afterwards, with the same e-mail and address,
 * since both derive their counter keys from them. try_admit() makes one try in one transaction,
 * and admit() repeats it while attempts in flight fill a limit.
 */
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

// The prefixes keep the three kinds of counter apart, so that an e-mail text cannot meet an
// address group under one key.
SignInThrottle::Keys SignInThrottle::keys_of(const std::string& email, const std::string& client_address) {
    std::string group = address_group(client_address);
    return {"pair:" + email + " " + group, "address:" + group, "email:" + email};
}

namespace {

// Attempts in flight are counted under keys of their own; an attempt lost with its node is forgotten
// with its window.
std::string in_flight(const std::string& key) {
    return "flight:" + key;
}

// Thrown inside the admitting transaction to roll its counts back.
struct LimitFullOfAttempts {};

ApiError too_many_failures() {
    return ApiError(StatusCode::kResourceExhausted,
                    "Zu viele fehlgeschlagene Anmeldeversuche. Bitte warte eine Viertelstunde und versuche "
                    "es dann erneut.");
}

// Counts one more attempt in flight for `key`. The attempts are counted before the failures are read:
// on PostgreSQL the row lock then orders this against a settling attempt, which moves its count from
// one row to the other.
void enter(SignInFailureRepository& counts, const std::string& key, unsigned limit, long long start,
           long long now) {
    int attempts = counts.add(in_flight(key), start, now);
    int failures = counts.count(key);
    // Failures alone fill the limit, so waiting for attempts in flight would not help; this
    // refuses at once.
    if (failures >= static_cast<int>(limit)) {
        throw too_many_failures();
    }
    // This attempt is already in the count. With a limit of 5 and 3 failures, the second attempt
    // in flight makes 5 and passes, the third makes 6 and waits.
    if (failures + attempts > static_cast<int>(limit)) {
        throw LimitFullOfAttempts{};
    }
}

}  // namespace

asio::awaitable<std::optional<int>> SignInThrottle::try_admit(const Keys& keys) {
    long long now = unix_seconds();
    long long start = window_start(now);
    std::optional<int> email_failures;
    try {
        email_failures = co_await database_.transact([&](soci::session& session) {
            SignInFailureRepository counts(session);
            // Counters from before the window go first, so that the counts read below leave them
            // out.
            counts.remove_older_than(start);
            enter(counts, keys.email_and_address, limits_.failures_per_email_and_address, start, now);
            enter(counts, keys.address, limits_.failures_per_address, start, now);
            // No limit is applied to the e-mail alone; its failures are only returned, for admit()
            // to decide on the pause.
            counts.add(in_flight(keys.email), start, now);
            return std::optional<int>(counts.count(keys.email));
        });
    } catch (const LimitFullOfAttempts&) {
    }
    // Still empty when the limit was full of attempts. A refusal for failures is not caught above
    // and reaches the caller.
    co_return email_failures;
}

asio::awaitable<void> SignInThrottle::admit(std::string email, std::string client_address) {
    Keys keys = keys_of(email, client_address);
    auto deadline = std::chrono::steady_clock::now() + kLongestWait;
    std::optional<int> email_failures = co_await try_admit(keys);
    // Between tries a waiting attempt holds neither a count nor a transaction, since each
    // unsuccessful try was rolled back.
    while (!email_failures) {
        if (std::chrono::steady_clock::now() >= deadline) {
            throw too_many_failures();
        }
        asio::steady_timer recheck(co_await asio::this_coro::executor, kRecheck);
        co_await recheck.async_wait(asio::use_awaitable);
        email_failures = co_await try_admit(keys);
    }
    // The attempt is already admitted and stays counted in flight during the pause. The failures
    // compared here come from any address.
    if (*email_failures >= static_cast<int>(limits_.failures_per_email_and_address)) {
        asio::steady_timer pause(co_await asio::this_coro::executor, kSlowDown);
        co_await pause.async_wait(asio::use_awaitable);
    }
}

asio::awaitable<void> SignInThrottle::settle(std::string email, std::string client_address, Outcome outcome) {
    Keys keys = keys_of(email, client_address);
    long long now = unix_seconds();
    long long start = window_start(now);
    // One transaction, so that no other attempt sees the moment when the count in flight is gone
    // and the failure not yet added.
    co_await database_.transact([&](soci::session& session) {
        SignInFailureRepository counts(session);
        for (const std::string* key : {&keys.email_and_address, &keys.address, &keys.email}) {
            // Done for every outcome, or a finished attempt would go on filling the limit until
            // its window passes.
            counts.take_back(in_flight(*key));
            if (outcome == Outcome::kFailed) {
                counts.add(*key, start, now);
            }
        }
        if (outcome == Outcome::kSignedIn) {
            // The address's own counter stays: signing in to one account must not wipe out
            // failures on others.
            counts.clear(keys.email_and_address);
        }
    });
}

}  // namespace tolvani
