#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/json.hpp>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/caller.h"
#include "net/authenticator.h"
#include "net/router.h"

namespace tolvani {

// A remote call's handler gets the caller and the payload object and answers a JSON value; null
// answers nothing (an empty payload text).
using RpcHandler = std::function<boost::asio::awaitable<boost::json::value>(const Caller& caller,
                                                                            boost::json::object payload)>;

// The remote calls being put together before the server starts.
class RpcCalls {
  public:
    // Calls are writes unless registered as reads; throws std::logic_error for an id given twice.
    void add(std::string id, RpcHandler handler, Cost cost = Cost::kWrite);

  private:
    friend class RpcRegistry;
    struct Call {
        RpcHandler handler;
        Cost cost;
    };
    std::map<std::string, Call, std::less<>> calls_;
};

// Remote calls by id, built once from the finished calls and only read from then on.
class RpcRegistry {
  public:
    explicit RpcRegistry(RpcCalls calls) : calls_(std::move(calls.calls_)) {}

    // The ids of every call, as metrics label them.
    std::vector<std::string> ids() const;
    // What a call costs its caller; an unknown id costs a read (it is refused).
    Cost cost_of(std::string_view id) const;

    // The answer's payload text; throws ApiError 5 for an unknown id, and whatever the handler throws.
    boost::asio::awaitable<std::string> call(const std::string& id, const Caller& caller,
                                             std::string_view payload_text) const;

  private:
    const std::map<std::string, RpcCalls::Call, std::less<>> calls_;
};

inline constexpr const char* kRpcRoutePattern = "/v1/rpc/{}";

// POST /v1/rpc/<call id> with {"payload": text}, answered {"payload": text}.
void add_rpc_route(Routes& routes, const RpcRegistry& registry, Authenticator& authenticator);

}  // namespace tolvani
