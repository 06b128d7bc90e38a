#include "store/postgres_prepared.h"

#include <libpq-fe.h>
#include <soci/postgresql/soci-postgresql.h>

#include <cctype>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace tolvani {
namespace {

using Result = std::unique_ptr<PGresult, decltype(&PQclear)>;

// The names given to queries, and which of them each connection has prepared. A connection is known by
// its handle and its backend's process id together: a handle freed with its connection may be handed
// out again for a new one, which has prepared nothing yet.
class PreparedRegistry {
  public:
    using Connection = std::pair<PGconn*, int>;

    // The query's name, and whether the connection still has to prepare it.
    std::pair<std::string, bool> lookup(const Connection& connection, const std::string& query) {
        std::lock_guard lock(mutex_);
        auto named = names_.try_emplace(query, "tolvani_" + std::to_string(names_.size() + 1)).first;
        return {named->second, !prepared_[connection].contains(named->second)};
    }

    void mark_prepared(const Connection& connection, const std::string& name) {
        std::lock_guard lock(mutex_);
        prepared_[connection].insert(name);
    }

  private:
    struct ConnectionHash {
        std::size_t operator()(const Connection& connection) const {
            return std::hash<PGconn*>()(connection.first) ^ std::hash<int>()(connection.second);
        }
    };

    std::mutex mutex_;
    std::unordered_map<std::string, std::string> names_;
    std::unordered_map<Connection, std::unordered_set<std::string>, ConnectionHash> prepared_;
};

PreparedRegistry& registry() {
    static PreparedRegistry instance;
    return instance;
}

bool is_name_char(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// SOCI's :name placeholders as PostgreSQL's $1, $2, ... in order; casts (::) and quoted text stay.
std::string positional(const std::string& query) {
    std::string converted;
    int number = 0;
    bool quoted = false;
    for (std::size_t i = 0; i < query.size(); ++i) {
        char c = query[i];
        if (c == '\'') {
            quoted = !quoted;
        }
        bool placeholder = !quoted && c == ':' && i + 1 < query.size() && is_name_char(query[i + 1]) &&
                           (i == 0 || query[i - 1] != ':');
        if (!placeholder) {
            converted += c;
            continue;
        }
        converted += '$' + std::to_string(++number);
        while (i + 1 < query.size() && is_name_char(query[i + 1])) {
            ++i;
        }
    }
    return converted;
}

Result checked(PGresult* result, ExecStatusType expected, PGconn* connection) {
    Result owned(result, &PQclear);
    if (PQresultStatus(owned.get()) != expected) {
        const char* state = owned ? PQresultErrorField(owned.get(), PG_DIAG_SQLSTATE) : nullptr;
        // SOCI reads five characters of the state; XX000 is PostgreSQL's own "internal error".
        throw soci::postgresql_soci_error(PQerrorMessage(connection), state ? state : "XX000");
    }
    return owned;
}

}  // namespace

long long run_prepared(soci::session& session, const std::string& query, const PostgresParams& params) {
    PGconn* connection = static_cast<soci::postgresql_session_backend*>(session.get_backend())->conn_;
    PreparedRegistry::Connection key{connection, PQbackendPID(connection)};
    auto [name, unprepared] = registry().lookup(key, query);
    if (unprepared) {
        checked(PQprepare(connection, name.c_str(), positional(query).c_str(), 0, nullptr), PGRES_COMMAND_OK,
                connection);
        registry().mark_prepared(key, name);
    }
    std::vector<const char*> values;
    values.reserve(params.values().size());
    for (const std::optional<std::string>& value : params.values()) {
        values.push_back(value ? value->c_str() : nullptr);
    }
    Result result = checked(PQexecPrepared(connection, name.c_str(), static_cast<int>(values.size()),
                                           values.data(), nullptr, nullptr, 0),
                            PGRES_TUPLES_OK, connection);
    if (PQntuples(result.get()) < 1 || PQnfields(result.get()) < 1) {
        throw soci::soci_error("the prepared statement returned no row: " + query);
    }
    return std::stoll(PQgetvalue(result.get(), 0, 0));
}

}  // namespace tolvani
