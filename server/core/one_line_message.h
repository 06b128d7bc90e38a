#pragma once

#include <spdlog/pattern_formatter.h>

#include <memory>
#include <string_view>

namespace tolvani::log {

// The message without the line breaks and spaces at its end (a database's error text has them).
std::string_view without_trailing_space(const spdlog::details::log_msg& message);

// The pattern flag of the plain format's message: a message of several lines (a database's error)
// stays one entry, each inner line break written as "\n".
class OneLineMessage final : public spdlog::custom_flag_formatter {
  public:
    void format(const spdlog::details::log_msg& message, const std::tm& time,
                spdlog::memory_buf_t& destination) override;
    std::unique_ptr<spdlog::custom_flag_formatter> clone() const override;
};

}  // namespace tolvani::log
