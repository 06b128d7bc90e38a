#pragma once

#include <soci/soci.h>

namespace tolvani {

// A PostgreSQL that refuses writes: a standby, or a primary fenced read-only during a failover. With
// target_session_attrs=read-write libpq connects only to the primary, so the cure is a fresh connection.

// Whether the error is such a refusal (SQLSTATE 25006, which PostgreSQL also gives for NOTIFY and LISTEN
// during recovery).
bool is_read_only_refusal(const soci::soci_error& error);

// Whether the session's server refuses writes; such a session is closed, so that its next use
// connects afresh.
bool close_if_read_only(soci::session& session);

}  // namespace tolvani
