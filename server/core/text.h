#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tolvani {

std::string trim(std::string_view text);
std::string to_lower_ascii(std::string_view text);

// Number of code points; the text is valid UTF-8 (the JSON parser has checked it).
std::size_t utf8_length(std::string_view text);

}  // namespace tolvani
