#pragma once

#include <boost/asio/awaitable.hpp>

#include "core/caller.h"
#include "net/http.h"

namespace tolvani {

// Tells who makes a request with a session. The network layer knows no sessions: the server gives it
// one of these.
class Authenticator {
  public:
    virtual ~Authenticator() = default;

    // The caller of the request, which draws `cost` on the caller's share; ApiError 16 without a live
    // session, 8 over the share.
    virtual boost::asio::awaitable<Caller> authenticate(RequestContext& context, Cost cost) = 0;
};

}  // namespace tolvani
