#pragma once

#include <string_view>

#include "net/http.h"

namespace tolvani {

// The whole number given as query parameter `name`, or `fallback` when it is missing; 3 when it is not a
// whole number.
int query_int(const RequestContext& context, std::string_view name, int fallback);

}  // namespace tolvani
