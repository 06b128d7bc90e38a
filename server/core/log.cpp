#include "core/log.h"

#include <boost/algorithm/string/predicate.hpp>
#include <memory>
#include <string>
#include <utility>

#include "core/json_log_formatter.h"
#include "core/log_file_sink.h"
#include "core/one_line_message.h"

namespace tolvani::log {
namespace {

// Registered, so that a later spdlog::set_level reaches it too.
std::shared_ptr<spdlog::logger> make(const std::string& name) {
    const auto& sinks = spdlog::default_logger()->sinks();
    auto logger = std::make_shared<spdlog::logger>(name, sinks.begin(), sinks.end());
    spdlog::initialize_logger(logger);
    return logger;
}

// Set once by configure_output, before any other thread runs.
std::shared_ptr<LogFileSink> log_file;

}  // namespace

// spdlog's own lookup turns every name it does not know into "off", which would hide even the error
// that stops the server.
std::optional<spdlog::level::level_enum> level_named(std::string_view name) {
    constexpr std::pair<std::string_view, spdlog::level::level_enum> kLevels[] = {
        {"trace", spdlog::level::trace}, {"debug", spdlog::level::debug},
        {"info", spdlog::level::info},   {"warn", spdlog::level::warn},
        {"error", spdlog::level::err},   {"critical", spdlog::level::critical},
        {"off", spdlog::level::off}};
    for (const auto& [known, level] : kLevels) {
        if (boost::algorithm::iequals(name, known)) {
            return level;
        }
    }
    return std::nullopt;
}

std::optional<Format> format_named(std::string_view name) {
    if (boost::algorithm::iequals(name, "plain")) {
        return Format::kPlain;
    }
    if (boost::algorithm::iequals(name, "json")) {
        return Format::kJson;
    }
    return std::nullopt;
}

// The plain pattern is spdlog's default, with a message that stays on one line.
std::unique_ptr<spdlog::formatter> make_formatter(Format format) {
    if (format == Format::kJson) {
        return std::make_unique<JsonLogFormatter>();
    }
    auto plain = std::make_unique<spdlog::pattern_formatter>();
    plain->add_flag<OneLineMessage>('*').set_pattern("[%Y-%m-%d %H:%M:%S.%e] [%n] [%^%l%$] %*");
    return plain;
}

// The area loggers, made later, copy the default logger's sinks and take the registry's formatter.
void configure_output(Format format, const std::filesystem::path& file) {
    if (!file.empty()) {
        log_file = std::make_shared<LogFileSink>(file);
        spdlog::set_default_logger(std::make_shared<spdlog::logger>("", log_file));
    }
    spdlog::set_formatter(make_formatter(format));
}

bool reopen_file() {
    if (!log_file) {
        return false;
    }
    log_file->reopen();
    return true;
}

// Made on first use, after main() has set the level.
#define TOLVANI_AREA_LOGGER(area)                                          \
    spdlog::logger& area() {                                               \
        static const std::shared_ptr<spdlog::logger> logger = make(#area); \
        return *logger;                                                    \
    }

TOLVANI_AREA_LOGGER(server)
TOLVANI_AREA_LOGGER(database)
TOLVANI_AREA_LOGGER(auth)
TOLVANI_AREA_LOGGER(connections)
TOLVANI_AREA_LOGGER(http)
TOLVANI_AREA_LOGGER(bus)
TOLVANI_AREA_LOGGER(presence)
TOLVANI_AREA_LOGGER(realtime)
TOLVANI_AREA_LOGGER(chat)
TOLVANI_AREA_LOGGER(push)
TOLVANI_AREA_LOGGER(sweeper)

#undef TOLVANI_AREA_LOGGER

}  // namespace tolvani::log
