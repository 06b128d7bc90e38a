#pragma once

#include <stdexcept>
#include <string>

#include "core/protocol.h"

namespace tolvani {

// A failure that reaches the client: its message is German and worded for users.
class ApiError : public std::runtime_error {
  public:
    ApiError(StatusCode code, std::string message) : std::runtime_error(std::move(message)), code_(code) {}

    StatusCode code() const { return code_; }
    std::string_view message() const { return what(); }

  private:
    StatusCode code_;
};

unsigned http_status_for(StatusCode code);

// The one text for a fault of the server's own; what went wrong stays in the server's log.
ApiError internal_error();
// The database cannot take writes (disk full, locked, I/O error); worth trying again later.
ApiError storage_unavailable();

}  // namespace tolvani
