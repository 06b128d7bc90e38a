#pragma once

#include <soci/soci.h>

#include <concepts>
#include <optional>
#include <string>
#include <vector>

namespace tolvani {

// A statement's parameter values in order, as PostgreSQL takes them in text form.
class PostgresParams {
  public:
    void add(const std::string& value) { values_.emplace_back(value); }
    void add(const std::string& value, soci::indicator indicator) {
        if (indicator == soci::i_null) {
            values_.emplace_back(std::nullopt);
        } else {
            add(value);
        }
    }
    void add(std::integral auto value) { values_.emplace_back(std::to_string(value)); }

    const std::vector<std::optional<std::string>>& values() const { return values_; }

  private:
    std::vector<std::optional<std::string>> values_;
};

// Runs `query` (SOCI's :name placeholders, each one parameter of its own in order) on the session's
// PostgreSQL connection as a prepared statement, which the connection parses and plans once rather than
// on every call; outside a transaction it commits on its own. Returns the first column of the first row
// as a number. Throws soci::soci_error when PostgreSQL refuses it.
long long run_prepared(soci::session& session, const std::string& query, const PostgresParams& params);

}  // namespace tolvani
