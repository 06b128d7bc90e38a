#pragma once

#include <string>

namespace tolvani {

// A client address as limits count it: IPv4 as it is, IPv6 by its /64 ("2001:db8::/64"), since one
// holder gets a whole /64. Text that is no address stays as it is.
std::string address_group(const std::string& client_address);

}  // namespace tolvani
