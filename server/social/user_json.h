#pragma once

#include <boost/json.hpp>

#include "store/user_repository.h"

namespace tolvani {

// A user as the wire protocol shows it to other users (no e-mail address).
boost::json::object user_json(const UserRow& user, bool online);

}  // namespace tolvani
