#pragma once

#include <filesystem>
#include <string>

namespace tolvani {

// The token signing secret at `path`. On first start the file is made with 32 random bytes and
// owner-only permissions. The secret is never printed or logged.
std::string load_or_create_token_secret(const std::filesystem::path& path);

}  // namespace tolvani
