#include "auth/registration_limiter.h"

#include "core/address_group.h"
#include "core/status.h"

namespace tolvani {
namespace {

const std::string kNode = "node";

}  // namespace

RegistrationLimiter::RegistrationLimiter(RegistrationLimits limits)
    : per_address_(limits.per_address_per_hour, std::chrono::hours(1)),
      per_node_(limits.per_node_per_minute) {}

void RegistrationLimiter::take(const std::string& client_address) {
    std::lock_guard lock(mutex_);
    // The node is asked first, so that a refused flood from one address never uses up the node's
    // registrations, and an address is remembered only when the node still takes accounts.
    if (!per_node_.has_attempt(kNode)) {
        throw ApiError(StatusCode::kResourceExhausted,
                       "Gerade werden sehr viele Konten angelegt. Bitte versuche es in einer Minute erneut.");
    }
    if (!per_address_.try_acquire(address_group(client_address))) {
        throw ApiError(StatusCode::kResourceExhausted,
                       "Von dieser Adresse wurden gerade zu viele Konten angelegt. Bitte versuche es später "
                       "erneut.");
    }
    per_node_.try_acquire(kNode);
}

}  // namespace tolvani
