#pragma once

#include <libpq-fe.h>
#include <soci/session.h>

namespace tolvani {

// Sends the notices and warnings a PostgreSQL session receives (a "relation already exists, skipping"
// at every start) to the database log, instead of libpq's raw lines on standard error.
void log_postgres_notices(soci::session& session);
void log_postgres_notices(PGconn* connection);

}  // namespace tolvani
