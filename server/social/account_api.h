#pragma once

#include <string>

#include "auth/session_service.h"
#include "metrics/metrics.h"
#include "net/authenticator.h"
#include "net/router.h"
#include "realtime/presence_tracker.h"
#include "social/account_service.h"

namespace tolvani {

// The HTTP endpoints of sign-in, sessions, the account and users; `sign_ins` counts refused sign-ins.
void add_account_routes(Routes& routes, AccountService& accounts, SessionService& sessions,
                        Authenticator& authenticator, PresenceTracker& presence, std::string server_key,
                        const SignInMetrics& sign_ins);

}  // namespace tolvani
