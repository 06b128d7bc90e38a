#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/json.hpp>
#include <functional>
#include <map>
#include <string>

#include "auth/caller.h"
#include "auth/session_service.h"
#include "net/router.h"

namespace tolvani {

// Remote calls by id. A handler gets the caller and the payload object and answers a JSON value;
// null answers nothing (an empty payload text). Handlers are registered before the server starts.
class RpcRegistry {
  public:
    using Handler = std::function<boost::asio::awaitable<boost::json::value>(const Caller& caller,
                                                                             boost::json::object payload)>;

    // Calls are writes unless registered as reads.
    void add(std::string id, Handler handler, Cost cost = Cost::kWrite);
    // What a call costs its caller; an unknown id costs a read (it is refused).
    Cost cost_of(std::string_view id) const;

    // The answer's payload text; throws ApiError 5 for an unknown id, and whatever the handler throws.
    boost::asio::awaitable<std::string> call(const std::string& id, const Caller& caller,
                                             std::string_view payload_text) const;

  private:
    struct Call {
        Handler handler;
        Cost cost;
    };

    std::map<std::string, Call, std::less<>> calls_;
};

// POST /v1/rpc/<call id> with {"payload": text}, answered {"payload": text}.
void add_rpc_route(Router& router, const RpcRegistry& registry, SessionService& sessions);

}  // namespace tolvani
