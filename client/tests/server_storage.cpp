/*
 * Opens a second connection to the server's database and runs SQL on it directly. Any SQLite error
 * ends the test program through qFatal, so callers have no error to check.
 */
#include "server_storage.h"

#include <sqlite3.h>

#include <QtGlobal>

namespace {

// The server writes at the same time; wait for its locks rather than fail.
constexpr int BUSY_TIMEOUT_MS = 5000;

}  // namespace

ServerStorage::ServerStorage(const QString& database_path) {
    // Without SQLITE_OPEN_CREATE a missing file is an error instead of a new, empty database.
    if (sqlite3_open_v2(database_path.toUtf8().constData(), &_db, SQLITE_OPEN_READWRITE, nullptr) !=
        SQLITE_OK) {
        qFatal("cannot open %s: %s", qPrintable(database_path), sqlite3_errmsg(_db));
    }
    sqlite3_busy_timeout(_db, BUSY_TIMEOUT_MS);
}

ServerStorage::~ServerStorage() {
    sqlite3_close(_db);
}

qint64 ServerStorage::number(const QString& sql) const {
    sqlite3_stmt* statement = nullptr;
    // A query without a row also aborts, so absence is best asked with count(*), which yields 0.
    if (sqlite3_prepare_v2(_db, sql.toUtf8().constData(), -1, &statement, nullptr) != SQLITE_OK ||
        sqlite3_step(statement) != SQLITE_ROW) {
        qFatal("%s: %s", qPrintable(sql), sqlite3_errmsg(_db));
    }
    const qint64 value = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
    return value;
}

void ServerStorage::execute(const QString& sql) const {
    char* error = nullptr;
    // sqlite3_exec runs several statements separated by semicolons in one call.
    if (sqlite3_exec(_db, sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK) {
        qFatal("%s: %s", qPrintable(sql), error);
    }
}
