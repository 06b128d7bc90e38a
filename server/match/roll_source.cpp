/*
 * Rolls the dice of a match, from its seed when it has one and otherwise from libsodium's
 * generator, and reads and checks the client seed sent with a move.
 */
#include "match/roll_source.h"

#include <sodium.h>

#include "core/json.h"
#include "core/status.h"
#include "fairness/fairness.h"

namespace tolvani {

std::vector<int> RollSource::faces(std::string_view client_seed, std::size_t count) const {
    if (seed_) {
        return fairness::faces(*seed_, match_id_, moves_before_, client_seed, count);
    }
    std::vector<int> drawn(count);
    for (int& face : drawn) {
        // The generator gives 0 to 5, each equally likely, so adding 1 makes a face from 1 to 6.
        face = static_cast<int>(randombytes_uniform(6)) + 1;
    }
    return drawn;
}

std::string client_seed_of(const boost::json::object& move) {
    std::string seed = json::optional_string(move, "clientSeed").value_or("");
    if (!fairness::is_client_seed(seed)) {
        throw ApiError(StatusCode::kInvalidArgument,
                       "Das Feld „clientSeed“ muss 16 Bytes als Hexadezimaltext enthalten.");
    }
    return seed;
}

}  // namespace tolvani
