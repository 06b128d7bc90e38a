#include "core/log.h"

#include <memory>
#include <string>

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
