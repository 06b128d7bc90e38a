#pragma once

#include <soci/soci.h>

#include <string>
#include <unordered_map>

#include "store/kept_statement.h"

namespace tolvani {

// The statements kept prepared on one SQLite connection across its transactions: the commit group's, whose
// writer thread runs every move. run_kept() finds them by session, and only on the thread that has put
// them in place, so that a statement never runs on another connection or beside another thread. The
// connection must outlive them and is never reconnected meanwhile.
class KeptStatements {
  public:
    explicit KeptStatements(soci::session& session) : session_(session) {}
    KeptStatements(const KeptStatements&) = delete;
    KeptStatements& operator=(const KeptStatements&) = delete;

    // While it lives, run_kept() on this thread and these statements' session uses them.
    class InPlace {
      public:
        explicit InPlace(KeptStatements& statements);
        ~InPlace();
        InPlace(const InPlace&) = delete;
        InPlace& operator=(const InPlace&) = delete;

      private:
        KeptStatements* before_;
    };

    // Those put in place on this thread, if they are `session`'s.
    static KeptStatements* of(soci::session& session);

    // The statement of `query`, prepared on its first run.
    KeptStatement& statement(const std::string& query);

    // Drops every statement, so that each is prepared afresh: after a transaction that failed as a whole.
    void forget() { statements_.clear(); }

  private:
    static thread_local KeptStatements* in_place_;

    soci::session& session_;
    std::unordered_map<std::string, KeptStatement> statements_;
};

// Runs `query` with the values that bind(values) adds (see StatementValues), on the session's kept
// statement where it has one and otherwise on one prepared for this run alone; returns the number of rows
// it changed.
template <class Bind>
long long run_kept(soci::session& session, const std::string& query, Bind&& bind) {
    if (KeptStatements* kept = KeptStatements::of(session)) {
        return kept->statement(query).run(bind);
    }
    return KeptStatement(session, query, false).run(bind);
}

// A statement without values.
inline long long run_kept(soci::session& session, const std::string& query) {
    return run_kept(session, query, [](StatementValues&) {});
}

}  // namespace tolvani
