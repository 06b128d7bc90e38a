#pragma once

#include "match/game.h"

namespace tolvani::connect_four {

// Two players drop discs in turn into a 7 × 6 grid; four in a line win, a full board without one draws.
class ConnectFourGame final : public Game {
  public:
    static constexpr std::string_view kId = "connect_four";

    std::string_view id() const override { return kId; }
    PlayerLimits player_limits() const override { return {2, 2}; }
    std::string initial_state(const std::vector<std::string>& players) const override;

    void check_move(const boost::json::object& move) const override;
    PlayedMove apply(std::string_view state, const std::vector<std::string>& players, std::size_t seat,
                     const boost::json::object& move, const RollSource& dice) const override;

    boost::json::object view(std::string_view state,
                             const std::optional<std::string>& player_on_turn) const override;
    std::map<std::string, int> scores(std::string_view state,
                                      const std::vector<std::string>& players) const override;
    boost::json::value history(const std::vector<MoveRow>& moves) const override;
};

}  // namespace tolvani::connect_four
