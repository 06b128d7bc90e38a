#pragma once

#include <string>
#include <string_view>

#include "net/http.h"

namespace tolvani {

// The access token of "Authorization: Bearer …"; 16 when there is none.
std::string bearer_token(const Request& request);

// Checks "Authorization: Basic base64(key:)" against the server key in constant time; 7 otherwise.
void require_server_key(const Request& request, std::string_view server_key);

}  // namespace tolvani
