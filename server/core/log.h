#pragma once

#include <spdlog/spdlog.h>

// One logger per area of the server; its name heads each of its lines ("[database] …"). They share the
// default logger's sinks and follow spdlog::set_level.
namespace tolvani::log {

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
