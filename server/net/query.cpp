/*
 * Reads a whole number from the query; of a repeated parameter the last value counts.
 */
#include "net/query.h"

#include <charconv>

namespace tolvani {

int query_int(const RequestContext& context, std::string_view name, int fallback) {
    std::vector<std::string> values = context.query_values(name);
    if (values.empty()) {
        return fallback;
    }
    const std::string& text = values.back();
    int value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // "12a" parses as 12 but stops early; an empty or overflowing value sets the error instead.
    if (error != std::errc() || end != text.data() + text.size()) {
        throw ApiError(StatusCode::kInvalidArgument,
                       "Der Parameter „" + std::string(name) + "“ muss eine ganze Zahl sein.");
    }
    return value;
}

}  // namespace tolvani
