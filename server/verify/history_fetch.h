#pragma once

#include <string>

namespace tolvani::verify {

// The answer of get_match_history for `match_id` from the server at `base_url` (e.g.
// "https://play.example.org:8443"), as JSON text; throws std::runtime_error with a German text on
// failure. `ca_file`, when not empty, names the PEM certificates of the authorities to trust instead of
// the system's (a server with a private authority).
std::string fetch_history(const std::string& base_url, const std::string& access_token,
                          const std::string& match_id, const std::string& ca_file);

}  // namespace tolvani::verify
