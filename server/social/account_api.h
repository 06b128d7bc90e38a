#pragma once

#include <string>

#include "auth/session_service.h"
#include "net/router.h"
#include "realtime/presence_tracker.h"
#include "social/account_service.h"

namespace tolvani {

// The HTTP endpoints of sign-in, sessions, the account and users.
void add_account_routes(Router& router, AccountService& accounts, SessionService& sessions,
                        PresenceTracker& presence, std::string server_key);

}  // namespace tolvani
