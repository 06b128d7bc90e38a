#pragma once

#include <cstdint>
#include <string>

namespace tolvani {

// Microseconds since 1970-01-01 UTC: chat messages and notifications keep the fraction of a second.
std::int64_t unix_micros();

// "2024-05-01T12:34:56.123456Z".
std::string iso8601_utc(std::int64_t micros);

}  // namespace tolvani
