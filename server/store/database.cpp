#include "store/database.h"

#include <fcntl.h>
#include <libpq-fe.h>
#include <poll.h>
#include <soci/postgresql/soci-postgresql.h>
#include <soci/sqlite3/soci-sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <stdexcept>

#include "core/log.h"
#include "core/status.h"
#include "store/postgres_notices.h"
#include "store/postgres_url.h"
#include "store/read_only.h"

namespace tolvani {
namespace {

constexpr std::string_view kSqlitePrefix = "sqlite:";
constexpr long long kSqliteMapBytes = 1LL << 30;
constexpr int kSqliteCacheKib = 16 * 1024;

Dialect dialect_of(const std::string& url) {
    return url.starts_with(kSqlitePrefix) ? Dialect::kSqlite : Dialect::kPostgres;
}

// SQLite counts its memory under one global mutex on every allocation, which many database threads
// contend for. The setting must come before SQLite's first use.
ApiError database_unavailable() {
    return ApiError(StatusCode::kUnavailable,
                    "Der Server ist gerade nicht erreichbar. Bitte versuche es gleich noch einmal.");
}

bool is_sqlite_busy(const soci::soci_error& error) {
    const auto* sqlite_error = dynamic_cast<const soci::sqlite3_soci_error*>(&error);
    int primary = sqlite_error ? (sqlite_error->result() & 0xFF) : 0;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

// SOCI's own check on PostgreSQL sends a query: a round trip before every piece of database work.
// Between two statements the server sends nothing unless it has closed the connection (a restart, a
// terminated backend), so a look at the socket tells without asking.
bool is_connected(soci::session& session) {
    soci::details::session_backend* backend = session.get_backend();
    if (!backend || backend->get_backend_name() != "postgresql") {
        return session.is_connected();
    }
    PGconn* connection = static_cast<soci::postgresql_session_backend*>(backend)->conn_;
    if (!connection || PQstatus(connection) != CONNECTION_OK) {
        return false;
    }
    pollfd socket{PQsocket(connection), POLLIN, 0};
    if (poll(&socket, 1, 0) > 0) {
        PQconsumeInput(connection);  // marks the connection bad when it has ended
    }
    return PQstatus(connection) == CONNECTION_OK;
}

// SQLite says only "unable to open database file": the operator needs the path and the cause. The
// folder must take the -wal and -shm files beside the database.
std::runtime_error sqlite_open_failure(const std::filesystem::path& path, const soci::soci_error& error) {
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
    std::string cause;
    if (::access(folder.c_str(), W_OK) != 0) {
        const int folder_error = errno;
        cause = "its folder " + folder.string() + " is not writable (" + std::strerror(folder_error) + ")";
        if (folder_error == EROFS) {
            cause +=
                "; a systemd unit with ProtectSystem=strict writes only below its StateDirectory and "
                "ReadWritePaths=";
        }
    } else if (int file = ::open(path.c_str(), O_RDWR | O_CLOEXEC); file < 0 && errno != ENOENT) {
        cause = std::strerror(errno);
    } else {
        if (file >= 0) {
            ::close(file);
        }
        cause = error.what();
    }
    return std::runtime_error("cannot open the SQLite database " + path.string() + ": " + cause);
}

void disable_sqlite_memory_statistics() {
    static std::once_flag once;
    std::call_once(once, [] { sqlite_api::sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
}

}  // namespace

std::optional<std::filesystem::path> sqlite_file_of(const std::string& url) {
    if (dialect_of(url) != Dialect::kSqlite) {
        return std::nullopt;
    }
    return std::filesystem::path(url.substr(kSqlitePrefix.size()));
}

Database::Database(const std::string& url, unsigned connections, const DatabaseMetrics* metrics)
    : dialect_(dialect_of(url)),
      connections_(connections),
      metrics_(metrics),
      outage_(log::database(), "the database"),
      pool_(connections),
      threads_(connections) {
    if (dialect_ == Dialect::kSqlite) {
        disable_sqlite_memory_statistics();
    }
    for (unsigned i = 0; i < connections; ++i) {
        open_connection(pool_.at(i), url);
    }
    if (dialect_ == Dialect::kSqlite) {
        open_connection(group_session_, url);
        commit_group_.emplace(group_session_, sqlite_writer_, metrics_);
        checkpointer_.emplace(sqlite_writer_, [&](soci::session& session) { open_connection(session, url); });
    }
}

Database::~Database() {
    threads_.join();
}

void Database::count_wait(std::chrono::steady_clock::time_point asked) const {
    if (metrics_) {
        metrics_->observe_wait(asked);
    }
}

void Database::open_connection(soci::session& session, const std::string& url) {
    if (dialect_ == Dialect::kPostgres) {
        session.open(soci::postgresql, postgres_conninfo(url));
        log_postgres_notices(session);
        return;
    }
    std::filesystem::path path = *sqlite_file_of(url);
    if (path.has_parent_path()) {
        std::filesystem::create_directories(path.parent_path());
    }
    try {
        // The path is quoted so that spaces in it survive SOCI's connect-string parsing.
        // Writers of this process queue before SQLite sees them, so the busy timeout only waits for
        // another process; past it the request fails with 14 instead of hanging.
        session.open(soci::sqlite3, "db=\"" + path.string() + "\" timeout=5 synchronous=full");
        session << "PRAGMA journal_mode=WAL";
    } catch (const soci::soci_error& error) {
        throw sqlite_open_failure(path, error);
    }
    // The WalCheckpointer copies the log into the database, so that no commit has to.
    session << "PRAGMA wal_autocheckpoint=0";
    // A log that a checkpoint restarts is cut back to this size instead of keeping its largest.
    session << "PRAGMA journal_size_limit=" << WalCheckpointer::kTruncateBytes;
    session << "PRAGMA foreign_keys=ON";
    // Reads map the database file instead of copying each page into the connection's cache, which
    // another connection's commit empties anyway; the cache keeps a larger database's index pages.
    session << "PRAGMA mmap_size=" << kSqliteMapBytes;
    session << "PRAGMA cache_size=-" << kSqliteCacheKib;
}

void Database::reconnect_if_lost(soci::session& session) {
    if (is_connected(session)) {
        return;
    }
    log::database().debug("connection lost, reconnecting");
    try {
        session.reconnect();
    } catch (const soci::soci_error& error) {
        outage_.failed(error.what());
        throw database_unavailable();
    }
    // A new connection: its notices would go raw to standard error again.
    if (dialect_ == Dialect::kPostgres) {
        log_postgres_notices(session);
    }
}

bool Database::connection_lost(soci::session& session) {
    if (is_connected(session)) {
        return false;
    }
    log::database().debug("connection lost before the commit; once more on a fresh connection");
    return true;
}

void Database::refuse_if_unavailable(soci::session& session, const soci::soci_error& error) {
    if (is_read_only_refusal(error)) {
        log::database().warn("write refused by a read-only database, connecting afresh: {}", error.what());
        session.close();
        throw database_unavailable();
    }
    if (is_sqlite_busy(error) || !is_connected(session)) {
        outage_.failed(error.what());
        throw database_unavailable();
    }
}

thread_local Database::WriteTransaction* Database::current_transaction_ = nullptr;

void Database::after_commit(std::function<void()> action) {
    if (!current_transaction_) {
        action();  // each statement has committed on its own
        return;
    }
    current_transaction_->after_commit_.push_back(std::move(action));
}

Database::WriteTransaction::WriteTransaction(soci::session& session, Dialect dialect,
                                             std::mutex& sqlite_writer, bool* commit_sent)
    : sqlite_writer_(sqlite_writer, std::defer_lock),
      session_(session),
      commit_sent_(commit_sent),
      outer_(current_transaction_) {
    if (dialect == Dialect::kSqlite) {
        sqlite_writer_.lock();
    }
    session_ << (dialect == Dialect::kSqlite ? "BEGIN IMMEDIATE" : "BEGIN");
    current_transaction_ = this;
}

Database::WriteTransaction::~WriteTransaction() {
    if (!open_) {
        return;
    }
    leave();
    try {
        session_ << "ROLLBACK";
    } catch (const std::exception& error) {
        log::database().error("rollback failed: {}", error.what());
    }
}

void Database::WriteTransaction::commit() {
    if (commit_sent_) {
        *commit_sent_ = true;
    }
    session_ << "COMMIT";
    open_ = false;
    leave();
    for (std::function<void()>& action : after_commit_) {
        action();
    }
}

void Database::WriteTransaction::leave() {
    current_transaction_ = outer_;
}

}  // namespace tolvani
