#pragma once

#include <soci/soci.h>

namespace tolvani {

enum class Dialect { kSqlite, kPostgres };

// The dialect a session of either backend speaks.
inline Dialect dialect_of(soci::session& session) {
    return session.get_backend_name() == "postgresql" ? Dialect::kPostgres : Dialect::kSqlite;
}

}  // namespace tolvani
