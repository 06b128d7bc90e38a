#pragma once

#include <chrono>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

namespace tolvani {

// Counts open connections in total and per client address, so that one client cannot take every file
// descriptor of the process. Thread-safe.
class ConnectionLimits {
  public:
    // Holds one admitted connection's place until it is destroyed.
    class Ticket {
      public:
        Ticket(ConnectionLimits& limits, std::string address)
            : limits_(&limits), address_(std::move(address)) {}
        Ticket(Ticket&& other) noexcept
            : limits_(std::exchange(other.limits_, nullptr)), address_(std::move(other.address_)) {}
        Ticket& operator=(Ticket&&) = delete;
        ~Ticket();

      private:
        ConnectionLimits* limits_;
        std::string address_;
    };

    ConnectionLimits(std::size_t total, std::size_t per_address) : total_(total), per_address_(per_address) {}

    // None when the connection would pass a limit; the refusal is logged at most once per interval.
    // Addresses count by their group (an IPv6 /64 as one). Without `per_address` only the total applies.
    std::optional<Ticket> admit(const std::string& client_address, bool per_address = true);

    std::size_t total() const { return total_; }

    // The total a process may hold: its open-file limit less what the database, the log and the
    // listener need. `wanted` 0 means as many as that.
    static std::size_t descriptor_budget(std::size_t wanted);

  private:
    void release(const std::string& address);
    void note_refused(const std::string& address);

    static constexpr auto kLogInterval = std::chrono::seconds(10);

    const std::size_t total_;
    const std::size_t per_address_;
    std::mutex mutex_;
    std::size_t open_ = 0;
    std::unordered_map<std::string, std::size_t> open_by_address_;
    std::size_t refused_since_log_ = 0;
    std::chrono::steady_clock::time_point last_log_{};
};

}  // namespace tolvani
