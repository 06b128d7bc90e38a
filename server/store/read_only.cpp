/*
 * Recognises a server that refuses writes in two ways: from the error a failed statement raised,
 * or by asking the server outright and closing the session if it says so.
 */
#include "store/read_only.h"

#include <soci/postgresql/soci-postgresql.h>

#include <string>

#include "core/log.h"

namespace tolvani {

bool is_read_only_refusal(const soci::soci_error& error) {
    // An error of another backend has no SQLSTATE to compare; the cast then gives null and the
    // answer is false.
    const auto* postgres_error = dynamic_cast<const soci::postgresql_soci_error*>(&error);
    return postgres_error && postgres_error->sqlstate() == "25006";
}

bool close_if_read_only(soci::session& session) {
    std::string read_only;
    session << "SELECT current_setting('transaction_read_only')", soci::into(read_only);
    if (read_only != "on") {
        return false;
    }
    log::database().warn("the database refuses writes (a standby?); connecting afresh");
    session.close();
    return true;
}

}  // namespace tolvani
