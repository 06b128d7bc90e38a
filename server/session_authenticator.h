#pragma once

#include <chrono>

#include "auth/session_service.h"
#include "net/authenticator.h"

namespace tolvani {

// Authenticates requests by their access token's session. The request takes one of the user's slots
// in flight and draws its cost on the user's allowance before the session is looked up.
class SessionAuthenticator final : public Authenticator {
  public:
    // How long a request refused for its user's share waits before it is answered.
    static constexpr std::chrono::seconds kRefusalDelay{1};

    explicit SessionAuthenticator(SessionService& sessions) : sessions_(sessions) {}

    boost::asio::awaitable<Caller> authenticate(RequestContext& context, Cost cost) override;

  private:
    SessionService& sessions_;
};

}  // namespace tolvani
