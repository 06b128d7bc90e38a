#pragma once

#include <prometheus/counter.h>
#include <prometheus/gauge.h>
#include <prometheus/histogram.h>
#include <prometheus/registry.h>

#include <array>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "metrics/counters_by_code.h"
#include "metrics/process_metrics.h"

namespace tolvani {

// The waits and group commits of the database.
struct DatabaseMetrics {
    prometheus::Histogram& wait_seconds;  // for a database thread, and with it a connection
    prometheus::Registry& registry;

    // Writes per SQLite group commit. Registered by the group commit when it starts, so that a node on
    // PostgreSQL does not show it.
    prometheus::Histogram& commit_group_writes() const;

    void observe_wait(std::chrono::steady_clock::time_point asked) const {
        wait_seconds.Observe(std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count());
    }
};

// Text messages of the realtime sockets: deliveries and answers.
struct SocketMetrics {
    prometheus::Counter& sent;
    prometheus::Counter& dropped;  // never written: the socket closed first, or its peer stopped reading
};

// Outcomes of submit_move.
struct MoveMetrics {
    prometheus::Counter& applied;
    CountersByCode refused;  // by the status code of the answer
};

// Why a sign-in was refused; kCount is their number.
enum class SignInRefusal {
    kInvalidInput,
    kUnknownEmail,
    kWrongPassword,
    kUsernameTaken,
    kWrongServerKey,
    kThrottled,
    kCount
};

struct SignInMetrics {
    std::array<prometheus::Counter*, static_cast<std::size_t>(SignInRefusal::kCount)> refusals;

    void refused(SignInRefusal reason) const { refusals[static_cast<std::size_t>(reason)]->Increment(); }
};

// Every metric of one node, in one registry, for /metrics in the Prometheus text format. Modules count
// through the part that is theirs; gauges of a size the node knows anyway are read at each scrape.
class Metrics {
  public:
    Metrics();

    prometheus::Registry& registry() { return registry_; }
    DatabaseMetrics& database() { return database_; }
    SocketMetrics& sockets() { return sockets_; }
    MoveMetrics& moves() { return moves_; }
    prometheus::Counter& sweeps() { return sweeps_; }
    const SignInMetrics& sign_ins() const { return sign_ins_; }

    // A gauge that takes the value of `read` (thread-safe) at each scrape; added before the first.
    void sample(const std::string& name, const std::string& help, std::function<double()> read);

    // All metrics in the Prometheus text format.
    std::string scrape();

  private:
    struct Sampled {
        prometheus::Gauge& gauge;
        std::function<double()> read;
    };

    prometheus::Registry registry_;
    DatabaseMetrics database_;
    SocketMetrics sockets_;
    MoveMetrics moves_;
    prometheus::Counter& sweeps_;  // of the match sweeper, completed
    SignInMetrics sign_ins_;
    std::vector<Sampled> sampled_;
    ProcessMetrics process_;
};

}  // namespace tolvani
