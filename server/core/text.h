#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tolvani {

std::string trim(std::string_view text);
std::string to_lower_ascii(std::string_view text);

// Number of code points; the text is valid UTF-8 (the JSON parser has checked it).
std::size_t utf8_length(std::string_view text);

// The code points of `text`; none when it is not valid UTF-8 (overlong forms and surrogates included).
std::optional<std::u32string> decode_utf8(std::string_view text);

// Text that reached the server outside JSON (query and path parameters): valid UTF-8 without NUL, as
// the JSON parser guarantees for bodies and PostgreSQL requires.
bool is_clean_text(std::string_view text);

}  // namespace tolvani
