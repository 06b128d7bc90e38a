#include "readiness.h"

#include "core/log.h"
#include "store/migrations.h"
#include "store/read_only.h"

namespace tolvani {

// One caller's turn at asking the database; it ends also when the caller's coroutine is destroyed while
// it waits, so that later callers do not take the last answer for ever.
class Readiness::AskingTurn {
  public:
    explicit AskingTurn(const Readiness& readiness) : readiness_(readiness) {}
    ~AskingTurn() {
        std::lock_guard lock(readiness_.mutex_);
        readiness_.asking_ = false;
    }
    AskingTurn(const AskingTurn&) = delete;
    AskingTurn& operator=(const AskingTurn&) = delete;

    void record(const std::optional<std::string>& problem) {
        std::lock_guard lock(readiness_.mutex_);
        readiness_.last_ = Checked{problem, std::chrono::steady_clock::now()};
    }

  private:
    const Readiness& readiness_;
};

boost::asio::awaitable<std::optional<std::string>> Readiness::problem() const {
    if (http_.draining()) {
        co_return "draining";
    }
    if (std::optional<Checked> last = last_answer_to_give()) {
        co_return last->problem;
    }
    AskingTurn turn(*this);
    std::optional<std::string> problem = co_await ask_database();
    turn.record(problem);
    co_return problem;
}

// Without a last answer, every caller asks: only until the first answer is there.
std::optional<Readiness::Checked> Readiness::last_answer_to_give() const {
    std::lock_guard lock(mutex_);
    bool fresh = last_ && std::chrono::steady_clock::now() - last_->checked_at < kRefreshInterval;
    if (fresh || (last_ && asking_)) {
        return last_;
    }
    asking_ = true;
    return std::nullopt;
}

boost::asio::awaitable<std::optional<std::string>> Readiness::ask_database() const {
    try {
        std::optional<std::string> problem =
            co_await database_.run([this](soci::session& session) { return database_problem(session); });
        if (problem) {
            co_return problem;
        }
    } catch (const std::exception& error) {
        log::server().debug("not ready: {}", error.what());
        co_return "database unreachable";
    }
    if (database_.dialect() == Dialect::kSqlite) {
        // An empty write takes the write lock like every other one: it fails where they would, after the
        // same busy timeout, when another process holds the lock.
        try {
            co_await database_.transact([](soci::session&) {});
        } catch (const std::exception& error) {
            log::server().debug("not ready: {}", error.what());
            co_return "database not writable";
        }
    }
    co_return std::nullopt;
}

std::optional<std::string> Readiness::database_problem(soci::session& session) const {
    if (!schema_is_current(session)) {
        return "schema migrations pending";
    }
    if (bus_connection_.empty()) {
        return std::nullopt;
    }
    if (close_if_read_only(session)) {
        return "database read-only";
    }
    // The listening connection is its own; the database sees whether it is there.
    int listening = 0;
    session << "SELECT COUNT(*) FROM pg_stat_activity WHERE application_name = :name",
        soci::use(bus_connection_), soci::into(listening);
    if (listening == 0) {
        return "bus not listening";
    }
    return std::nullopt;
}

}  // namespace tolvani
