/*
 * Condenses repeated failure reports, which may come from several threads, into one outage with a
 * start, a count and an end. failed() opens the outage or adds to it, and reached() closes it. The
 * mutex guards the count and the start time, while the atomic flag lets reached() return without
 * locking.
 */
#include "core/outage_log.h"

#include "core/log_fields.h"

namespace tolvani {

OutageLog::OutageLog(spdlog::logger& logger, std::string what) : logger_(logger), what_(std::move(what)) {}

void OutageLog::failed(std::string_view cause) {
    std::lock_guard lock(mutex_);
    if (out_of_reach_.load(std::memory_order_relaxed)) {
        ++failures_;
        logger_.debug("{} still out of reach: {}", what_, cause);
        return;
    }
    failures_ = 1;
    began_ = std::chrono::steady_clock::now();
    out_of_reach_.store(true, std::memory_order_relaxed);
    logger_.warn("{} is out of reach: {}", what_, cause);
}

void OutageLog::reached() {
    // This unlocked look is only a shortcut. Of two threads that both see the flag set, the second
    // finds it cleared under the lock and logs nothing.
    if (!out_of_reach_.load(std::memory_order_relaxed)) {
        return;
    }
    std::lock_guard lock(mutex_);
    if (!out_of_reach_.load(std::memory_order_relaxed)) {
        return;
    }
    out_of_reach_.store(false, std::memory_order_relaxed);
    auto lasted =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began_);
    log::with_fields(logger_, spdlog::level::info, {{"failures", failures_}, {"outage_ms", lasted.count()}},
                     "{} is reachable again after {:.1f} s and {} failures", what_, lasted.count() / 1000.0,
                     failures_);
}

}  // namespace tolvani
