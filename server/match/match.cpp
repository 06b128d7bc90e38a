#include "match/match.h"

#include <algorithm>
#include <stdexcept>

namespace tolvani {

bool Match::has_player(const std::string& user_id) const {
    return std::find(players.begin(), players.end(), user_id) != players.end();
}

std::size_t Match::seat_of(const std::string& user_id) const {
    auto seat = std::find(players.begin(), players.end(), user_id);
    if (seat == players.end()) {
        throw std::logic_error("not a player of the match");
    }
    return static_cast<std::size_t>(seat - players.begin());
}

}  // namespace tolvani
