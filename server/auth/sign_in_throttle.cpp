#include "auth/sign_in_throttle.h"

#include <boost/asio/ip/address.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "core/clock.h"
#include "core/status.h"
#include "store/sign_in_failure_repository.h"

namespace tolvani {
namespace asio = boost::asio;

namespace {

struct Counts {
    int email_and_address = 0;
    int address = 0;
    int email = 0;
};

}  // namespace

std::string SignInThrottle::address_group(const std::string& client_address) {
    boost::system::error_code error;
    asio::ip::address address = asio::ip::make_address(client_address, error);
    if (error) {
        return client_address;
    }
    if (address.is_v6() && address.to_v6().is_v4_mapped()) {
        return asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6()).to_string();
    }
    if (address.is_v4()) {
        return address.to_string();
    }
    asio::ip::address_v6::bytes_type bytes = address.to_v6().to_bytes();
    std::fill(bytes.begin() + 8, bytes.end(), 0);
    return asio::ip::make_address_v6(bytes).to_string() + "/64";
}

SignInThrottle::Keys SignInThrottle::keys_of(const std::string& email, const std::string& client_address) {
    std::string group = address_group(client_address);
    return {"pair:" + email + " " + group, "address:" + group, "email:" + email};
}

asio::awaitable<int> SignInThrottle::admit(std::string email, std::string client_address) {
    Keys keys = keys_of(email, client_address);
    long long start = window_start(unix_seconds());
    Counts counts = co_await database_.run([&](soci::session& session) {
        SignInFailureRepository failures(session);
        return Counts{failures.count(keys.email_and_address, start), failures.count(keys.address, start),
                      failures.count(keys.email, start)};
    });
    if (counts.email_and_address >= static_cast<int>(limits_.failures_per_email_and_address) ||
        counts.address >= static_cast<int>(limits_.failures_per_address)) {
        throw ApiError(
            StatusCode::kResourceExhausted,
            "Zu viele fehlgeschlagene Anmeldeversuche. Bitte warte eine Viertelstunde und versuche "
            "es dann erneut.");
    }
    if (counts.email >= static_cast<int>(limits_.failures_per_email_and_address)) {
        asio::steady_timer pause(co_await asio::this_coro::executor, kSlowDown);
        co_await pause.async_wait(asio::use_awaitable);
    }
    co_return counts.email_and_address;
}

asio::awaitable<void> SignInThrottle::record_failure(std::string email, std::string client_address) {
    Keys keys = keys_of(email, client_address);
    long long now = unix_seconds();
    long long start = window_start(now);
    co_await database_.transact([&](soci::session& session) {
        SignInFailureRepository failures(session);
        failures.remove_older_than(start);
        for (const std::string* key : {&keys.email_and_address, &keys.address, &keys.email}) {
            failures.add(*key, start, now);
        }
    });
}

asio::awaitable<void> SignInThrottle::record_success(std::string email, std::string client_address) {
    Keys keys = keys_of(email, client_address);
    co_await database_.transact(
        [&](soci::session& session) { SignInFailureRepository(session).clear(keys.email_and_address); });
}

}  // namespace tolvani
