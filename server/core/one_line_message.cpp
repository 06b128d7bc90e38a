/*
 * Trims a log message and, for the plain format, writes it on a single line.
 */
#include "core/one_line_message.h"

namespace tolvani::log {

// The view points into the message's payload and is valid only as long as that is. A message of
// nothing but blanks and breaks gives an empty view.
std::string_view without_trailing_space(const spdlog::details::log_msg& message) {
    std::string_view text(message.payload.data(), message.payload.size());
    const std::size_t end = text.find_last_not_of(" \t\r\n");
    return end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
}

void OneLineMessage::format(const spdlog::details::log_msg& message, const std::tm&,
                            spdlog::memory_buf_t& destination) {
    // Two characters, a backslash and an n, not a line break.
    constexpr std::string_view kEscapedBreak = "\\n";
    for (char c : without_trailing_space(message)) {
        if (c == '\n') {
            destination.append(kEscapedBreak.data(), kEscapedBreak.data() + kEscapedBreak.size());
        } else if (c != '\r') {
            destination.push_back(c);
        }
    }
}

std::unique_ptr<spdlog::custom_flag_formatter> OneLineMessage::clone() const {
    return std::make_unique<OneLineMessage>();
}

}  // namespace tolvani::log
