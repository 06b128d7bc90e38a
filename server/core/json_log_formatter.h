#pragma once

#include <spdlog/formatter.h>

#include <memory>

namespace tolvani::log {

// One JSON object a line: time (UTC), level, area, message and the line's fields, for a log system.
// A message of several lines stays one entry, its line breaks escaped.
class JsonLogFormatter final : public spdlog::formatter {
  public:
    void format(const spdlog::details::log_msg& message, spdlog::memory_buf_t& destination) override;
    std::unique_ptr<spdlog::formatter> clone() const override;
};

}  // namespace tolvani::log
