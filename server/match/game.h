#pragma once

#include <boost/json.hpp>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "match/move_row.h"
#include "match/roll_source.h"

namespace tolvani {

// What a move did to the order of play.
enum class Progress { kSameTurn, kNextPlayer, kFinished };

// How many players a match of the game has, the creator included.
struct PlayerLimits {
    std::size_t min = 1;
    std::size_t max = 1;
};

// A move as the rules applied it.
struct PlayedMove {
    std::string state;  // the state after the move, as JSON text
    Progress progress = Progress::kSameTurn;
    MoveRow row;               // its move log entry; the match service numbers it
    boost::json::object view;  // the view after the move, as `view` gives it for whoever is then on turn
};

// Who is on turn after a move by players[seat] that made `progress`; nobody once the match is finished.
inline std::optional<std::string> on_turn_after(const std::vector<std::string>& players, std::size_t seat,
                                                Progress progress) {
    switch (progress) {
        case Progress::kSameTurn:
            return players.at(seat);
        case Progress::kNextPlayer:
            return players.at((seat + 1) % players.size());
        case Progress::kFinished:
            break;
    }
    return std::nullopt;
}

// The rules of one game. The match server keeps a match's state as the opaque JSON text a game
// gives and hands it back to the game for every move and view. Implementations hold no state of their
// own, so that one instance serves every match at once.
class Game {
  public:
    virtual ~Game() = default;

    virtual std::string_view id() const = 0;
    virtual PlayerLimits player_limits() const = 0;
    virtual std::string initial_state(const std::vector<std::string>& players) const = 0;

    // Throws ApiError 3 when `move` is no move of this game, before anything about the match is checked.
    virtual void check_move(const boost::json::object& move) const = 0;
    // Applies `move` by players[seat], the player on turn, taking any faces it rolls from `dice`. A move
    // the rules do not allow now throws the ApiError with its code (9) and text.
    virtual PlayedMove apply(std::string_view state, const std::vector<std::string>& players,
                             std::size_t seat, const boost::json::object& move,
                             const RollSource& dice) const = 0;

    // The "view" of a MatchView; `player_on_turn` is empty once nobody is on turn.
    virtual boost::json::object view(std::string_view state,
                                     const std::optional<std::string>& player_on_turn) const = 0;
    // Each player's points once the match is finished.
    virtual std::map<std::string, int> scores(std::string_view state,
                                              const std::vector<std::string>& players) const = 0;
    // The "history" of a MatchHistory from the match's move log; null before the first move.
    virtual boost::json::value history(const std::vector<MoveRow>& moves) const = 0;
};

}  // namespace tolvani
