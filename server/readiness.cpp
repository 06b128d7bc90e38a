#include "readiness.h"

#include "core/log.h"
#include "store/migrations.h"
#include "store/read_only.h"

namespace tolvani {

boost::asio::awaitable<std::optional<std::string>> Readiness::problem() const {
    if (http_.draining()) {
        co_return "draining";
    }
    try {
        co_return co_await database_.run(
            [this](soci::session& session) { return database_problem(session); });
    } catch (const std::exception& error) {
        log::server().debug("not ready: {}", error.what());
        co_return "database unreachable";
    }
}

std::optional<std::string> Readiness::database_problem(soci::session& session) const {
    if (!schema_is_current(session)) {
        return "schema migrations pending";
    }
    if (bus_connection_.empty()) {
        return std::nullopt;
    }
    if (close_if_read_only(session)) {
        return "database read-only";
    }
    // The listening connection is its own; the database sees whether it is there.
    int listening = 0;
    session << "SELECT COUNT(*) FROM pg_stat_activity WHERE application_name = :name",
        soci::use(bus_connection_), soci::into(listening);
    if (listening == 0) {
        return "bus not listening";
    }
    return std::nullopt;
}

}  // namespace tolvani
