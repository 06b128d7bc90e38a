#pragma once

#include <string>

namespace tolvani {

// Who is making an authenticated request.
struct Caller {
    std::string user_id;
    std::string username;
    std::string session_id;
};

}  // namespace tolvani
