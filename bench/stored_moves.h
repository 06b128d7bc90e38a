#pragma once

#include <string>

namespace tolvani::bench {

// Stores `moves` moves of finished two-player matches straight into the database, as a server that has
// run for a long time holds them; gives the number of matches.
long long store_finished_matches(const std::string& database_url, long long moves);

}  // namespace tolvani::bench
