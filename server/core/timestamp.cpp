/*
 * Reads the system clock in microseconds and formats such a count as UTC text with six fractional
 * digits.
 */
#include "core/timestamp.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace tolvani {

std::int64_t unix_micros() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::string iso8601_utc(std::int64_t micros) {
    std::time_t seconds = static_cast<std::time_t>(micros / 1000000);
    long fraction = static_cast<long>(micros % 1000000);
    // Division truncates toward zero, so times before 1970 borrow a second: -1 becomes second -1
    // with fraction 999999, giving 1969-12-31T23:59:59.999999Z.
    if (fraction < 0) {
        seconds -= 1;
        fraction += 1000000;
    }
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    char text[40];
    std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &parts);
    std::snprintf(text + length, sizeof text - length, ".%06ldZ", fraction);
    return text;
}

}  // namespace tolvani
