#pragma once

#include <spdlog/spdlog.h>

#include <optional>
#include <string_view>

// One logger per area of the server; its name heads each of its lines ("[database] …"). They share the
// default logger's sinks and follow spdlog::set_level.
namespace tolvani::log {

// The levels `log-level` takes, in any case; nullopt for any other name.
std::optional<spdlog::level::level_enum> level_named(std::string_view name);
inline constexpr std::string_view kLevelNames = "trace, debug, info, warn, error, critical, off";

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
