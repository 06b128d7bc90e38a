#pragma once

#include <spdlog/spdlog.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

#include "core/log_fields.h"

// One logger per area of the server; its name heads each of its lines ("[database] …"). They share the
// default logger's sinks and follow spdlog::set_level.
namespace tolvani::log {

// The levels `log-level` takes, in any case; nullopt for any other name.
std::optional<spdlog::level::level_enum> level_named(std::string_view name);
inline constexpr std::string_view kLevelNames = "trace, debug, info, warn, error, critical, off";

// plain: "[time] [area] [level] message" for people; json: one object a line for a log system.
enum class Format { kPlain, kJson };
std::optional<Format> format_named(std::string_view name);
inline constexpr std::string_view kFormatNames = "plain, json";
std::unique_ptr<spdlog::formatter> make_formatter(Format format);

// Sets the format of every line, and with a file, writes there instead of to standard output. Call it
// before the first line; throws std::runtime_error when the file cannot be opened.
void configure_output(Format format, const std::filesystem::path& file);
// Opens the log file afresh by its path (after logrotate moved it); false when there is no log file.
// Throws when it cannot be opened, and the lines keep going to the old file.
bool reopen_file();

spdlog::logger& server();
spdlog::logger& database();
spdlog::logger& auth();
spdlog::logger& connections();
spdlog::logger& http();
spdlog::logger& bus();
spdlog::logger& presence();
spdlog::logger& realtime();
spdlog::logger& chat();
spdlog::logger& push();
spdlog::logger& sweeper();

}  // namespace tolvani::log
