#pragma once

#include "store/database.h"

namespace tolvani {

// Brings the schema up to the newest version, one transaction per version. On PostgreSQL an advisory
// lock lets several nodes start at once.
void apply_migrations(Database& database);

// Whether the database holds every version this server knows; reads only.
bool schema_is_current(soci::session& session);

}  // namespace tolvani
