#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tolvani {

enum class Base64 { kStandard, kUrlSafeUnpadded };

std::string base64_encode(std::string_view bytes, Base64 variant);
// Nothing when `text` is not entirely valid base64 of that variant.
std::optional<std::string> base64_decode(std::string_view text, Base64 variant);

}  // namespace tolvani
