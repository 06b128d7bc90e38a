#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The content of a chat message: a JSON object text whose "text" is the message.
namespace tolvani::chat_content {

constexpr std::size_t kMaxContentBytes = 4096;
constexpr std::size_t kMaxTextLength = 1000;

// Refuses with code 3 what is not a JSON object with a non-empty "text" of at most 1000 characters, or
// is longer than 4 KiB.
void check(std::string_view content);

// The "text" of a content; empty when it is not an object with a text "text".
std::string text_of(std::string_view content);

}  // namespace tolvani::chat_content
