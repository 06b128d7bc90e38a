/*
 * Counts failures with single SQL statements, so that the database, not this process, does the
 * arithmetic and concurrent sign-ins lose no count. add() opens, continues or restarts a key's
 * window, take_back() and clear() correct the count, and remove_older_than() drops ended windows.
 */
#include "store/sign_in_failure_repository.h"

namespace tolvani {

int SignInFailureRepository::add(const std::string& key, long long window_start, long long now) {
    int failures = 0;
    // Both CASEs see the row as it was before the update. With window_start 100 and now 160, a row
    // of 3 failures since 120 becomes 4 since 120, while one since 90 becomes 1 since 160. The
    // cutoff is bound twice, once for each placeholder.
    session_ << "INSERT INTO sign_in_failures (key, failures, window_start) VALUES (:key, 1, :now) "
                "ON CONFLICT (key) DO UPDATE SET "
                "failures = CASE WHEN sign_in_failures.window_start < :start1 THEN 1 "
                "ELSE sign_in_failures.failures + 1 END, "
                "window_start = CASE WHEN sign_in_failures.window_start < :start2 THEN excluded.window_start "
                "ELSE sign_in_failures.window_start END RETURNING failures",
        soci::use(key), soci::use(now), soci::use(window_start), soci::use(window_start),
        soci::into(failures);
    return failures;
}

int SignInFailureRepository::count(const std::string& key) {
    int failures = 0;
    // MAX without a matching row still returns one row, a null, which COALESCE turns into 0.
    session_ << "SELECT COALESCE(MAX(failures), 0) FROM sign_in_failures WHERE key = :key", soci::use(key),
        soci::into(failures);
    return failures;
}

void SignInFailureRepository::take_back(const std::string& key) {
    // The condition keeps the count from going below 0; an unknown key changes nothing.
    session_ << "UPDATE sign_in_failures SET failures = failures - 1 WHERE key = :key AND failures > 0",
        soci::use(key);
}

void SignInFailureRepository::clear(const std::string& key) {
    session_ << "DELETE FROM sign_in_failures WHERE key = :key", soci::use(key);
}

void SignInFailureRepository::remove_older_than(long long window_start) {
    session_ << "DELETE FROM sign_in_failures WHERE window_start < :start", soci::use(window_start);
}

}  // namespace tolvani
