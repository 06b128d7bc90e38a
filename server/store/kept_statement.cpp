#include "store/kept_statement.h"

#include <utility>

namespace tolvani {

KeptStatement::KeptStatement(soci::session& session, std::string query, bool keep)
    : session_(session), query_(std::move(query)), keep_(keep) {}

bool KeptStatement::execute(const Exchange& exchange) {
    try {
        if (!statement_ || !keep_) {
            prepare(exchange);
        }
        bool found = statement_->execute(true);
        if (found && keep_) {
            // Stepping past the one row ends the statement, so that a kept one does not hold its
            // transaction open at the COMMIT.
            statement_->fetch();
        }
        return found;
    } catch (...) {
        statement_.reset();
        throw;
    }
}

void KeptStatement::prepare(const Exchange& exchange) {
    statement_.emplace(session_);
    statement_->alloc();
    statement_->prepare(query_,
                        keep_ ? soci::details::st_repeatable_query : soci::details::st_one_time_query);
    exchange(*statement_);
    statement_->define_and_bind();
}

}  // namespace tolvani
