#pragma once

#include <boost/asio/awaitable.hpp>
#include <chrono>
#include <string>
#include <string_view>

#include "auth/session_service.h"
#include "net/http.h"

namespace tolvani {

// The access token of "Authorization: Bearer …"; 16 when there is none.
std::string bearer_token(const Request& request);

// How long a request refused for its user's share waits before it is answered.
constexpr std::chrono::seconds kRefusalDelay{1};

// The caller of a request with a session. The request takes one of the user's slots in flight and
// draws `cost` on the user's allowance before its session is looked up; 8 (after kRefusalDelay) when
// the user is over either.
boost::asio::awaitable<Caller> authenticate(RequestContext& context, SessionService& sessions,
                                            Cost cost = Cost::kRead);

// Checks "Authorization: Basic base64(key:)" against the server key in constant time; 7 otherwise.
void require_server_key(const Request& request, std::string_view server_key);

}  // namespace tolvani
