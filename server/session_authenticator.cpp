/*
 * Turns the bearer token of a request into a Caller in a fixed order: the claim is read, the
 * user's quota is entered, and the session is checked. `context.user_id` is set only once the
 * session check has passed.
 */
#include "session_authenticator.h"

#include "net/credentials.h"

namespace tolvani {

boost::asio::awaitable<Caller> SessionAuthenticator::authenticate(RequestContext& context, Cost cost) {
    Caller caller = sessions_.claimed_caller(bearer_token(context.request));
    UserQuota::Ticket ticket = co_await sessions_.quota().enter_or_refuse_later(caller.user_id, cost);
    // The ticket moves into the context because, as a local, it would be destroyed when this
    // coroutine returns, before the handler has done its work.
    context.held = std::make_shared<UserQuota::Ticket>(std::move(ticket));
    co_await sessions_.require_live_session(caller);
    context.user_id = caller.user_id;
    co_return caller;
}

}  // namespace tolvani
