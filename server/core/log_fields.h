#pragma once

#include <spdlog/spdlog.h>

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>
#include <utility>
#include <variant>

namespace tolvani::log {

// A value a line is about (a user id, a status): the JSON format gives it a field of its own, besides
// the text, so that a log system can search for it.
struct Field {
    std::string_view name;
    std::variant<std::string_view, std::int64_t> value;
};

// The fields of the line being written on this thread; empty outside with_fields.
std::span<const Field> current_fields();

// Makes `fields` the current fields until it goes. Sinks write synchronously, so the call it spans
// reads them on this thread.
class FieldScope {
  public:
    explicit FieldScope(std::initializer_list<Field> fields);
    explicit FieldScope(std::span<const Field> fields);
    ~FieldScope();
    FieldScope(const FieldScope&) = delete;
    FieldScope& operator=(const FieldScope&) = delete;

  private:
    std::span<const Field> outer_;
};

// logger.log(level, format, args…) with `fields`.
template <typename... Args>
void with_fields(spdlog::logger& logger, spdlog::level::level_enum level, std::initializer_list<Field> fields,
                 spdlog::format_string_t<Args...> format, Args&&... args) {
    if (!logger.should_log(level)) {
        return;
    }
    FieldScope scope(fields);
    logger.log(level, format, std::forward<Args>(args)...);
}

}  // namespace tolvani::log
