#pragma once

#include <soci/soci.h>

#include <functional>
#include <optional>
#include <string>

#include "store/statement_values.h"

namespace tolvani {

// One statement of one connection, prepared once and run again with new values for as long as it lives:
// on SQLite, preparing a statement costs about as much as running it. On PostgreSQL, where preparing
// costs round trips of its own, it is made with `keep` false and runs as a one-time query each time.
// A kept statement gives at most one row.
class KeptStatement {
  public:
    // Exchanges a statement's use and into elements, which must stay in place as long as it is kept.
    using Exchange = std::function<void(soci::statement&)>;

    KeptStatement(soci::session& session, std::string query, bool keep);
    KeptStatement(const KeptStatement&) = delete;
    KeptStatement& operator=(const KeptStatement&) = delete;

    // Runs the statement, prepared with `exchange` unless it is kept; true when it gave a row. One that
    // fails is dropped, so that the next run prepares it afresh, whatever state the failure left it in.
    bool execute(const Exchange& exchange);

    // Runs the statement with the values that bind(values) adds to a StatementValues, as a statement's
    // binder (MatchUpdate::bind) does; returns the number of rows it changed.
    template <class Bind>
    long long run(Bind&& bind) {
        values_.rewind();
        bind(values_);
        values_.check_complete();
        execute([this](soci::statement& statement) { values_.bind_to(statement); });
        return statement_->get_affected_rows();
    }

  private:
    void prepare(const Exchange& exchange);

    soci::session& session_;
    std::string query_;
    bool keep_;
    StatementValues values_;
    std::optional<soci::statement> statement_;
};

}  // namespace tolvani
