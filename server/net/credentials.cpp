#include "net/credentials.h"

#include <sodium.h>

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <optional>

#include "core/base64.h"

namespace tolvani {
namespace {

ApiError unauthenticated() {
    return ApiError(StatusCode::kUnauthenticated, "Du bist nicht angemeldet. Bitte melde dich an.");
}

ApiError wrong_server_key() {
    // Not 16: the app reads 16 at sign-in as a wrong password, and this is no fault of the user's.
    return ApiError(StatusCode::kPermissionDenied, "Diese App-Version wird vom Server nicht akzeptiert.");
}

std::string_view authorization(const Request& request, std::string_view scheme) {
    auto header = request.find(http::field::authorization);
    if (header == request.end()) {
        return {};
    }
    std::string_view value = header->value();
    if (value.size() <= scheme.size() || !value.starts_with(scheme) || value[scheme.size()] != ' ') {
        return {};
    }
    return value.substr(scheme.size() + 1);
}

}  // namespace

std::string bearer_token(const Request& request) {
    std::string_view token = authorization(request, "Bearer");
    if (token.empty()) {
        throw unauthenticated();
    }
    return std::string(token);
}

boost::asio::awaitable<Caller> authenticate(RequestContext& context, SessionService& sessions, Cost cost) {
    Caller caller = sessions.claimed_caller(bearer_token(context.request));
    std::optional<ApiError> refusal;
    try {
        context.held = std::make_shared<UserQuota::Ticket>(sessions.quota().enter(caller.user_id, cost));
    } catch (const ApiError& error) {
        refusal = error;
    }
    if (refusal) {
        // A flood answered at once would still take the network threads from everybody else; a
        // refusal that takes its time slows the flooder's connections to a trickle.
        boost::asio::steady_timer pause(co_await boost::asio::this_coro::executor, kRefusalDelay);
        co_await pause.async_wait(boost::asio::use_awaitable);
        throw *refusal;
    }
    co_await sessions.require_live_session(caller);
    co_return caller;
}

void require_server_key(const Request& request, std::string_view server_key) {
    std::string user_and_password =
        base64_decode(authorization(request, "Basic"), Base64::kStandard).value_or("");
    std::string_view key = std::string_view(user_and_password).substr(0, user_and_password.find(':'));
    if (key.size() != server_key.size() || sodium_memcmp(key.data(), server_key.data(), key.size()) != 0) {
        throw wrong_server_key();
    }
}

}  // namespace tolvani
