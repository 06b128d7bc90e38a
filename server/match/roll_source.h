#pragma once

#include <boost/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "match/match.h"

namespace tolvani {

// The faces of the next roll of a match. They follow from the match's committed seed, so that players
// can check them once the seed is revealed; a match from before commitments has no seed and rolls
// with the system's secure generator, as it always did.
class RollSource {
  public:
    explicit RollSource(const Match& match)
        : seed_(match.seed), match_id_(match.id), moves_before_(match.move_count) {}

    std::vector<int> faces(std::string_view client_seed, std::size_t count) const;

  private:
    std::optional<std::string> seed_;
    std::string match_id_;
    long long moves_before_;
};

// The move's "clientSeed": empty when missing; ApiError 3 when it is not 16 bytes in lowercase hex.
std::string client_seed_of(const boost::json::object& move);

}  // namespace tolvani
