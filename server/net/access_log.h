#pragma once

#include <spdlog/common.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "net/http.h"

namespace tolvani {

class Router;

// One line per answered request: method, route pattern, status, duration, the signed-in user and the
// client's address. It never holds the path itself (ids), its query string, a header or the body:
// tokens and passwords travel there.
class AccessLog {
  public:
    explicit AccessLog(const Router& router);

    // Info with --access-log; debug otherwise. Before the first request.
    void set_level(spdlog::level::level_enum level) { level_ = level; }
    void record(const RequestContext& context, unsigned status,
                std::chrono::steady_clock::duration took) const;

  private:
    std::vector<std::pair<std::string, std::string>> routes_;  // method and pattern, by route index
    spdlog::level::level_enum level_ = spdlog::level::debug;
};

}  // namespace tolvani
