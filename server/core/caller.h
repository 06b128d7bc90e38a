#pragma once

#include <string>

namespace tolvani {

// Who is making an authenticated request.
struct Caller {
    std::string user_id;
    std::string username;
    std::string session_id;
};

// What a request costs its user: every request takes a slot of the user's requests in flight; writes
// and costly reads also draw on a per-minute allowance of their own.
enum class Cost { kRead, kCostlyRead, kWrite };

}  // namespace tolvani
