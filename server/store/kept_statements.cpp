/*
 * Tracks which kept statements are in place on the current thread; InPlace scopes may nest, each
 * restoring the one before, so they must end in reverse order.
 */
#include "store/kept_statements.h"

namespace tolvani {

thread_local KeptStatements* KeptStatements::in_place_ = nullptr;

KeptStatements::InPlace::InPlace(KeptStatements& statements) : before_(in_place_) {
    in_place_ = &statements;
}

KeptStatements::InPlace::~InPlace() {
    in_place_ = before_;
}

KeptStatements* KeptStatements::of(soci::session& session) {
    return in_place_ && &in_place_->session_ == &session ? in_place_ : nullptr;
}

KeptStatement& KeptStatements::statement(const std::string& query) {
    // Only a query not seen yet adds an entry; the returned reference holds until forget(), since
    // map entries do not move.
    return statements_.try_emplace(query, session_, query, true).first->second;
}

}  // namespace tolvani
