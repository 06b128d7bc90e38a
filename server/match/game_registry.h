#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "match/game.h"

namespace tolvani {

// The games the match server offers, by id. Filled before the server is built and then only read.
class GameRegistry {
  public:
    // Throws std::logic_error for an id that is registered already.
    void add(std::unique_ptr<const Game> game);
    // Null for an unknown id.
    const Game* find(std::string_view id) const;

  private:
    std::map<std::string, std::unique_ptr<const Game>, std::less<>> games_;
};

}  // namespace tolvani
