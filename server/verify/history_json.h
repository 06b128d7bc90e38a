#pragma once

#include <boost/json.hpp>

#include "fairness/history_check.h"

namespace tolvani::verify {

// A MatchHistory as get_match_history answers it; throws std::runtime_error when it is none.
fairness::History history_from_json(const boost::json::value& json);

}  // namespace tolvani::verify
