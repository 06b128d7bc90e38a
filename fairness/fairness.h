#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Commit and reveal of a match's dice: the server commits to a secret seed before the first roll and
// reveals it at the end; every roll's faces follow from the seed, the match id, the number of moves
// before the roll and the player's client seed. docs/fairness.md describes the scheme for players.
namespace tolvani::fairness {

inline constexpr std::string_view kCommitLabel = "tolvani-dice-commit-v1";
inline constexpr std::string_view kRollLabel = "tolvani-dice-roll-v1";
inline constexpr std::size_t kSeedBytes = 32;
inline constexpr std::size_t kClientSeedBytes = 16;

// A new server seed or client seed from the system's secure generator, as lowercase hex.
std::string new_seed();
std::string new_client_seed();

// Lowercase hex of exactly `bytes` bytes.
bool is_hex(std::string_view text, std::size_t bytes);
// A client seed as a roll move may carry it: empty (an older app) or 16 bytes in lowercase hex.
bool is_client_seed(std::string_view text);

// Hex SHA-256 of the commit label followed by the seed's 32 bytes; nullopt when `seed` is no seed.
std::optional<std::string> commitment(std::string_view seed);

// `count` faces 1 to 6 of the roll played after `moves_before` moves of the match. Bytes of
// HMAC-SHA-256(seed, label 0 match id 0 moves_before 0 client seed 0 block) are taken in order, block
// 0, 1, … as decimal text; a byte below 252 gives the face byte % 6 + 1, a larger one is skipped, so
// that no face is more likely than another. Throws std::invalid_argument when `seed` is no seed.
std::vector<int> faces(std::string_view seed, std::string_view match_id, long long moves_before,
                       std::string_view client_seed, std::size_t count);

}  // namespace tolvani::fairness
