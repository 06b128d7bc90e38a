#pragma once

#include <string>

namespace tolvani::verify {

// The answer of get_match_history for `match_id` from the server at `base_url` (e.g.
// "http://127.0.0.1:7350"), as JSON text; throws std::runtime_error with a German text on failure.
std::string fetch_history(const std::string& base_url, const std::string& access_token,
                          const std::string& match_id);

}  // namespace tolvani::verify
