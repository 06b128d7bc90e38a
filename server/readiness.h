#pragma once

#include <boost/asio/awaitable.hpp>
#include <optional>
#include <string>

#include "net/http_server.h"
#include "store/database.h"

namespace tolvani {

// Whether this node should get traffic: not while it drains, and only while its database answers with
// the schema this server needs and, on PostgreSQL, takes writes and the bus's listening connection is up.
class Readiness {
  public:
    // `bus_connection` is the application_name of the bus's listening connection; empty on SQLite.
    Readiness(Database& database, const HttpServer& http, std::string bus_connection)
        : database_(database), http_(http), bus_connection_(std::move(bus_connection)) {}

    // None when ready, else the reason, for operators.
    boost::asio::awaitable<std::optional<std::string>> problem() const;

  private:
    std::optional<std::string> database_problem(soci::session& session) const;

    Database& database_;
    const HttpServer& http_;
    std::string bus_connection_;
};

}  // namespace tolvani
