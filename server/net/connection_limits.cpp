/*
 * Admits connections against a total and a per-address limit. admit() hands out a Ticket whose
 * destructor gives the place back through release(), so the counts follow the tickets' lifetimes.
 * One mutex guards the counts and the state of the refusal log.
 */
#include "net/connection_limits.h"

#include <sys/resource.h>

#include <algorithm>

#include "core/address_group.h"
#include "core/log.h"

namespace tolvani {
namespace {

// Database connections, the bus listener, log and data files, and the sockets being shed.
constexpr std::size_t kReservedDescriptors = 128;

}  // namespace

// A moved-from ticket has a null limits_, so each place is released once.
ConnectionLimits::Ticket::~Ticket() {
    if (limits_) {
        limits_->release(address_);
    }
}

std::optional<ConnectionLimits::Ticket> ConnectionLimits::admit(const std::string& client_address,
                                                                bool per_address) {
    std::string address = address_group(client_address);
    std::lock_guard lock(mutex_);
    std::size_t& from_address = open_by_address_[address];
    if (open_ >= total_ || (per_address && from_address >= per_address_)) {
        // The lookup above created an entry for a new address; without this, refused addresses
        // would pile up in the map.
        if (from_address == 0) {
            open_by_address_.erase(address);
        }
        note_refused(address);
        return std::nullopt;
    }
    ++open_;
    ++from_address;
    // The ticket keeps the group, not the raw address, so that release() finds the same key.
    return Ticket(*this, address);
}

void ConnectionLimits::release(const std::string& address) {
    std::lock_guard lock(mutex_);
    --open_;
    auto entry = open_by_address_.find(address);
    if (entry != open_by_address_.end() && --entry->second == 0) {
        open_by_address_.erase(entry);
    }
}

// Called with mutex_ held. Refusals inside the interval are only counted, and the next line
// reports them.
void ConnectionLimits::note_refused(const std::string& address) {
    ++refused_since_log_;
    auto now = std::chrono::steady_clock::now();
    if (now - last_log_ < kLogInterval) {
        return;
    }
    // A flood must not become a flood of log lines as well.
    log::connections().warn("refused {} since the last such line, the last from {} (open {} of {})",
                            refused_since_log_, address, open_, total_);
    refused_since_log_ = 0;
    last_log_ = now;
}

std::size_t ConnectionLimits::descriptor_budget(std::size_t wanted) {
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    std::size_t limit = files.rlim_cur == RLIM_INFINITY ? SIZE_MAX : static_cast<std::size_t>(files.rlim_cur);
    // A limit of 1024 leaves 896; at 256 or below the reserve would take too much, so 200 gives
    // 100.
    std::size_t budget = limit > 2 * kReservedDescriptors ? limit - kReservedDescriptors : limit / 2;
    if (wanted != 0 && wanted > budget) {
        log::connections().warn("{} asked, but the open-file limit {} allows {}", wanted, limit, budget);
    }
    return wanted == 0 ? budget : std::min(wanted, budget);
}

}  // namespace tolvani
