#pragma once

#include <string>
#include <string_view>

namespace tolvani {

// libpq's key=value connection string for a postgresql:// (or postgres://) URL; any other text is
// taken to be a key=value connection string already and comes back unchanged.
std::string postgres_conninfo(std::string_view url);

}  // namespace tolvani
