#include "store/postgres_notices.h"

#include <libpq-fe.h>
#include <soci/postgresql/soci-postgresql.h>

#include <string_view>

#include "core/log.h"

namespace tolvani {
namespace {

// Notices only tell what a statement did anyway: debug. A warning may need the operator.
void log_notice(void*, const PGresult* notice) {
    const char* severity = PQresultErrorField(notice, PG_DIAG_SEVERITY_NONLOCALIZED);
    const bool warning = severity != nullptr && std::string_view(severity) == "WARNING";
    log::database().log(warning ? spdlog::level::warn : spdlog::level::debug, "PostgreSQL says: {}",
                        PQresultErrorMessage(notice));
}

}  // namespace

void log_postgres_notices(soci::session& session) {
    log_postgres_notices(static_cast<soci::postgresql_session_backend*>(session.get_backend())->conn_);
}

void log_postgres_notices(PGconn* connection) {
    PQsetNoticeReceiver(connection, log_notice, nullptr);
}

}  // namespace tolvani
