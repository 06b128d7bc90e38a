#include "session_authenticator.h"

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <optional>

#include "net/credentials.h"

namespace tolvani {

boost::asio::awaitable<Caller> SessionAuthenticator::authenticate(RequestContext& context, Cost cost) {
    Caller caller = sessions_.claimed_caller(bearer_token(context.request));
    std::optional<ApiError> refusal;
    try {
        context.held = std::make_shared<UserQuota::Ticket>(sessions_.quota().enter(caller.user_id, cost));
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
    co_await sessions_.require_live_session(caller);
    co_return caller;
}

}  // namespace tolvani
