/*
 * Renders a log message as one serialized JSON object and a line break. Besides the message itself
 * it reads the fields that a FieldScope has set on the calling thread, so it has to run on the
 * thread that logs.
 */
#include "core/json_log_formatter.h"

#include <boost/json/object.hpp>
#include <boost/json/serialize.hpp>
#include <chrono>

#include "core/log_fields.h"
#include "core/one_line_message.h"
#include "core/timestamp.h"

namespace tolvani::log {
namespace {

std::string utc_time(spdlog::log_clock::time_point time) {
    return iso8601_utc(
        std::chrono::duration_cast<std::chrono::microseconds>(time.time_since_epoch()).count());
}

}  // namespace

void JsonLogFormatter::format(const spdlog::details::log_msg& message, spdlog::memory_buf_t& destination) {
    boost::json::object line;
    line["time"] = utc_time(message.time);
    const spdlog::string_view_t level = spdlog::level::to_string_view(message.level);
    line["level"] = std::string_view(level.data(), level.size());
    // A logger with an empty name gets no "area" at all, not an empty one.
    if (message.logger_name.size() > 0) {
        line["area"] = std::string_view(message.logger_name.data(), message.logger_name.size());
    }
    line["message"] = without_trailing_space(message);
    // Written last: a field named like one of the keys above, say "level", would replace its
    // value.
    for (const Field& field : current_fields()) {
        std::visit([&](const auto& value) { line[field.name] = value; }, field.value);
    }
    // Serializing escapes line breaks inside the message, so the one appended below is the only
    // raw one and ends the entry.
    const std::string text = boost::json::serialize(line);
    destination.append(text.data(), text.data() + text.size());
    destination.push_back('\n');
}

std::unique_ptr<spdlog::formatter> JsonLogFormatter::clone() const {
    return std::make_unique<JsonLogFormatter>();
}

}  // namespace tolvani::log
