/*
 * Owns the registered games and looks them up by id; the pointers find() gives stay owned by the
 * registry.
 */
#include "match/game_registry.h"

#include <stdexcept>

namespace tolvani {

void GameRegistry::add(std::unique_ptr<const Game> game) {
    // The key is copied before `game` is moved into the map.
    std::string id(game->id());
    if (!games_.emplace(std::move(id), std::move(game)).second) {
        throw std::logic_error("game registered twice");
    }
}

const Game* GameRegistry::find(std::string_view id) const {
    auto game = games_.find(id);
    return game == games_.end() ? nullptr : game->second.get();
}

}  // namespace tolvani
