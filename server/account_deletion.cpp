/*
 * Deletes an account in two stages. The database work runs in one transaction and collects the
 * notices for other players; only after it returns are the sessions forgotten, the notices pushed
 * and the player's sockets closed. If the transaction throws, none of those later steps happen.
 */
#include "account_deletion.h"

#include "match/match_repository.h"
#include "push/push_token_repository.h"
#include "store/user_repository.h"

namespace tolvani {

std::vector<Notification> AccountDeletion::remove_all(soci::session& session, const std::string& user_id) {
    std::vector<Notification> notices = matches_.cancel_all_of(session, user_id);
    MatchRepository(session, database_.dialect()).forget_player(user_id);
    PushTokenRepository(session).remove_all_of(user_id);
    social_.delete_social_data(session, user_id);
    // Its sessions go with the account, so its tokens stop working at once.
    UserRepository(session).remove(user_id);
    return notices;
}

// Takes the caller by value, so the coroutine keeps its own copy while it is suspended and does
// not depend on the request's.
boost::asio::awaitable<void> AccountDeletion::delete_account(Caller caller) {
    std::vector<Notification> notices = co_await database_.transact(
        [&](soci::session& session) { return remove_all(session, caller.user_id); });
    sessions_.forget_sessions_of(caller.user_id);
    notices_.push(std::move(notices));
    co_await social_.close_sockets(caller.user_id);
}

void AccountDeletion::register_call(RpcCalls& rpc) {
    rpc.add("delete_account",
            [this](const Caller& caller, boost::json::object) -> boost::asio::awaitable<boost::json::value> {
                co_await delete_account(caller);
                co_return boost::json::object();
            });
}

}  // namespace tolvani
