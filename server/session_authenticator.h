#pragma once

#include "auth/session_service.h"
#include "net/authenticator.h"

namespace tolvani {

// Authenticates requests by their access token's session. The request takes one of the user's slots
// in flight and draws its cost on the user's allowance before the session is looked up.
class SessionAuthenticator final : public Authenticator {
  public:
    explicit SessionAuthenticator(SessionService& sessions) : sessions_(sessions) {}

    boost::asio::awaitable<Caller> authenticate(RequestContext& context, Cost cost) override;

  private:
    SessionService& sessions_;
};

}  // namespace tolvani
