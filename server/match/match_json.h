#pragma once

#include <boost/json.hpp>
#include <string>
#include <vector>

#include "match/game.h"
#include "match/match.h"

// The records of matches as the app reads them, and the JSON columns of their storage.
namespace tolvani {

boost::json::array players_json(const std::vector<std::string>& players);
std::vector<std::string> players_from_json(const boost::json::value& json);
boost::json::object result_json(const MatchResult& result);
MatchResult result_from_json(const boost::json::value& json);

// MatchView, as `caller` sees it, who last nudged in it at `last_nudge_at`; `game` is the match's.
boost::json::object match_view(const Match& match, const Game& game, const std::string& caller,
                               std::optional<long long> last_nudge_at);
// The same with the game's part of it, `game_view`, already made.
boost::json::object match_view(const Match& match, boost::json::object game_view, const std::string& caller,
                               std::optional<long long> last_nudge_at);
// MatchSummary, an entry of the match lists.
boost::json::object match_summary(const Match& match, const std::string& caller);
// MatchHistory: the players and the game's history of the moves.
boost::json::object match_history(const Match& match, const Game& game, const std::vector<MoveRow>& moves);

}  // namespace tolvani
