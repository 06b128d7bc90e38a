/*
 * Writes one log line per answered request, both as structured fields and as readable text. The
 * route names are copied from the router at construction, and record() looks them up by the index
 * that dispatching left in the context.
 */
#include "net/access_log.h"

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "core/log.h"
#include "net/router.h"

namespace tolvani {

AccessLog::AccessLog(const Router& router) : routes_(router.route_names()) {}

void AccessLog::record(const RequestContext& context, unsigned status,
                       std::chrono::steady_clock::duration took) const {
    spdlog::logger& http = log::http();
    // Checked first, so that a disabled level costs no formatting or field building.
    if (!http.should_log(level_)) {
        return;
    }
    std::string_view route = "unmatched";
    // kNoRoute is the largest size_t, so an unmatched request fails this test and keeps the
    // default.
    if (context.route < routes_.size()) {
        route = routes_[context.route].second;
    }
    std::string_view method(context.request.method_string().data(), context.request.method_string().size());
    auto micros = std::chrono::duration_cast<std::chrono::microseconds>(took).count();
    // user_id must stay last: it is dropped below by taking only the first 5 fields.
    const std::array<log::Field, 6> fields{{{"method", method},
                                            {"route", route},
                                            {"status", static_cast<std::int64_t>(status)},
                                            {"duration_us", static_cast<std::int64_t>(micros)},
                                            {"client_address", context.client_address},
                                            {"user_id", context.user_id}}};
    // An anonymous request has no user_id field rather than an empty one.
    log::FieldScope scope(std::span<const log::Field>(fields).first(context.user_id.empty() ? 5 : 6));
    // 1534 microseconds print as 1.5 ms.
    http.log(level_, "{} {} {} {:.1f} ms user {} from {}", method, route, status, micros / 1000.0,
             context.user_id.empty() ? "-" : context.user_id, context.client_address);
}

}  // namespace tolvani
