/*
 * Exposes registering and unregistering a push token as remote calls; the handlers keep a
 * reference to the push service, which must outlive them.
 */
#include "push/push_api.h"

#include "core/json.h"

namespace tolvani {
namespace asio = boost::asio;
namespace bj = boost::json;

void add_push_calls(RpcCalls& rpc, PushService& push) {
    rpc.add("register_push_token",
            [&push](const Caller& caller, bj::object payload) -> asio::awaitable<bj::value> {
                co_await push.register_token(caller, json::required_string(payload, "token"));
                co_return bj::object();
            });
    rpc.add("unregister_push_token", [&push](const Caller& caller, bj::object) -> asio::awaitable<bj::value> {
        co_await push.unregister(caller);
        // Null is answered as an empty payload text, while the empty object of the other call
        // becomes "{}".
        co_return nullptr;
    });
}

}  // namespace tolvani
