#pragma once

#include <QString>

struct sqlite3;

// Direct access to a test server's SQLite database, for what the API does not show or cannot make:
// leftovers after a sign-out, matches of games the server does not offer.
class ServerStorage {
  public:
    explicit ServerStorage(const QString& database_path);
    ~ServerStorage();
    ServerStorage(const ServerStorage&) = delete;
    ServerStorage& operator=(const ServerStorage&) = delete;

    // The first column of the first row, as a number; fails the test program on an error.
    qint64 number(const QString& sql) const;
    void execute(const QString& sql) const;

  private:
    sqlite3* _db = nullptr;
};
