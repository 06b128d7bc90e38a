#pragma once

#include <spdlog/sinks/base_sink.h>

#include <filesystem>
#include <mutex>

namespace tolvani::log {

// Appends to a log file, which reopen() opens afresh by its path: after logrotate has moved the file
// away (and made a new one with `create`), the lines go to the new file.
class LogFileSink final : public spdlog::sinks::base_sink<std::mutex> {
  public:
    // Throws std::runtime_error naming the path when it cannot be opened.
    explicit LogFileSink(std::filesystem::path path);
    ~LogFileSink() override;
    LogFileSink(const LogFileSink&) = delete;
    LogFileSink& operator=(const LogFileSink&) = delete;

    // Keeps writing to the old file when the path cannot be opened, and throws.
    void reopen();

  protected:
    void sink_it_(const spdlog::details::log_msg& message) override;
    // Every line is written at once: there is nothing to flush.
    void flush_() override {}

  private:
    const std::filesystem::path path_;
    int descriptor_;
};

}  // namespace tolvani::log
