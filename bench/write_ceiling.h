#pragma once

#include <string>

namespace tolvani::bench {

// Durable single-row write transactions per second that the database at `url` takes from `writers`
// connections at once, with the server's own connection settings: the ceiling for moves per second.
double write_ceiling(const std::string& url, unsigned writers, long long transactions);

}  // namespace tolvani::bench
