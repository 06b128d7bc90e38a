#include "core/log.h"

#include <boost/algorithm/string/predicate.hpp>
#include <memory>
#include <string>
#include <utility>

namespace tolvani::log {
namespace {

// Registered, so that a later spdlog::set_level reaches it too.
std::shared_ptr<spdlog::logger> make(const std::string& name) {
    const auto& sinks = spdlog::default_logger()->sinks();
    auto logger = std::make_shared<spdlog::logger>(name, sinks.begin(), sinks.end());
    spdlog::initialize_logger(logger);
    return logger;
}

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
