#pragma once

#include <boost/asio/awaitable.hpp>
#include <chrono>
#include <mutex>
#include <optional>
#include <string>

#include "net/http_server.h"
#include "store/database.h"

namespace tolvani {

// Whether this node should get traffic: not while it drains, and only while its database answers with
// the schema this server needs, takes writes (on SQLite another process may hold the write lock; on
// PostgreSQL it may have reached a standby) and, on PostgreSQL, the bus's listening connection is up.
//
// Load balancers and anyone else may ask as often as they like: the database is asked at most once per
// kRefreshInterval, and callers meanwhile get the last answer.
class Readiness {
  public:
    static constexpr std::chrono::milliseconds kRefreshInterval{250};

    // `bus_connection` is the application_name of the bus's listening connection; empty on SQLite.
    Readiness(Database& database, const HttpServer& http, std::string bus_connection)
        : database_(database), http_(http), bus_connection_(std::move(bus_connection)) {}

    // None when ready, else the reason, for operators.
    boost::asio::awaitable<std::optional<std::string>> problem() const;

  private:
    // What the database gave at `checked_at`.
    struct Checked {
        std::optional<std::string> problem;
        std::chrono::steady_clock::time_point checked_at;
    };

    class AskingTurn;

    // The last answer when it is fresh, or when another caller is already asking the database.
    std::optional<Checked> last_answer_to_give() const;
    boost::asio::awaitable<std::optional<std::string>> ask_database() const;
    std::optional<std::string> database_problem(soci::session& session) const;

    Database& database_;
    const HttpServer& http_;
    std::string bus_connection_;

    mutable std::mutex mutex_;
    mutable std::optional<Checked> last_;
    mutable bool asking_ = false;
};

}  // namespace tolvani
