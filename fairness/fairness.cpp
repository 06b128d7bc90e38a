/*
 * Draws random seeds and turns a known seed into its commitment and its dice. Everything but the
 * two seed generators is deterministic: the same arguments give the same result on every machine,
 * which is what lets a roll be recomputed later. For faces, the hex seed is decoded into an HMAC
 * key, block() yields 32 bytes for each counter value, and the bytes are filtered into faces until
 * enough are found.
 */
#include "fairness/fairness.h"

#include <sodium.h>

#include <array>
#include <stdexcept>

namespace tolvani::fairness {
namespace {

constexpr unsigned kAcceptBelow = 252;  // the largest multiple of 6 a byte can hold

// sodium_init may be called repeatedly and returns 1 when the library is already set up, so only a
// negative result is a failure.
void require_sodium() {
    if (sodium_init() < 0) {
        throw std::runtime_error("libsodium could not be initialised");
    }
}

std::string random_hex(std::size_t bytes) {
    require_sodium();
    std::vector<unsigned char> buffer(bytes);
    randombytes_buf(buffer.data(), buffer.size());
    // sodium_bin2hex also writes a terminating zero, hence the extra character that is popped
    // afterwards: 32 bytes need 65 characters and leave 64.
    std::string hex(bytes * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), buffer.data(), buffer.size());
    hex.pop_back();
    return hex;
}

std::array<unsigned char, kSeedBytes> seed_bytes(std::string_view seed) {
    // Exactly 64 hex digits fill the 32 bytes, so the decoder below has no failure left to report.
    if (!is_hex(seed, kSeedBytes)) {
        throw std::invalid_argument("not a seed");
    }
    require_sodium();
    std::array<unsigned char, kSeedBytes> bytes{};
    sodium_hex2bin(bytes.data(), bytes.size(), seed.data(), seed.size(), nullptr, nullptr, nullptr);
    return bytes;
}

// The zero byte marks where a field ends. Without it, match "a1" before move 2 and match "a"
// before move 12 would both feed "a12" and share their dice.
void add_field(crypto_auth_hmacsha256_state& state, std::string_view field) {
    crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char*>(field.data()), field.size());
    const unsigned char separator = 0;
    crypto_auth_hmacsha256_update(&state, &separator, 1);
}

std::array<unsigned char, crypto_auth_hmacsha256_BYTES> block(
    const std::array<unsigned char, kSeedBytes>& key, std::string_view match_id, long long moves_before,
    std::string_view client_seed, long long index) {
    crypto_auth_hmacsha256_state state;
    crypto_auth_hmacsha256_init(&state, key.data(), key.size());
    add_field(state, kRollLabel);
    add_field(state, match_id);
    add_field(state, std::to_string(moves_before));
    add_field(state, client_seed);
    std::string counter = std::to_string(index);
    // The counter comes last and takes no separator; adding one would change every face.
    crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char*>(counter.data()),
                                  counter.size());
    std::array<unsigned char, crypto_auth_hmacsha256_BYTES> out{};
    crypto_auth_hmacsha256_final(&state, out.data());
    return out;
}

}  // namespace

std::string new_seed() {
    return random_hex(kSeedBytes);
}

std::string new_client_seed() {
    return random_hex(kClientSeedBytes);
}

bool is_hex(std::string_view text, std::size_t bytes) {
    if (text.size() != bytes * 2) {
        return false;
    }
    for (char c : text) {
        // Capitals are refused because a client seed enters the HMAC as text: the same bytes spelt
        // differently would give other faces.
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
            return false;
        }
    }
    return true;
}

bool is_client_seed(std::string_view text) {
    return text.empty() || is_hex(text, kClientSeedBytes);
}

std::optional<std::string> commitment(std::string_view seed) {
    if (!is_hex(seed, kSeedBytes)) {
        return std::nullopt;
    }
    std::array<unsigned char, kSeedBytes> bytes = seed_bytes(seed);
    crypto_hash_sha256_state state;
    crypto_hash_sha256_init(&state);
    crypto_hash_sha256_update(&state, reinterpret_cast<const unsigned char*>(kCommitLabel.data()),
                              kCommitLabel.size());
    crypto_hash_sha256_update(&state, bytes.data(), bytes.size());
    std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
    crypto_hash_sha256_final(&state, digest.data());
    std::string hex(digest.size() * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), digest.data(), digest.size());
    hex.pop_back();
    return hex;
}

std::vector<int> faces(std::string_view seed, std::string_view match_id, long long moves_before,
                       std::string_view client_seed, std::size_t count) {
    std::array<unsigned char, kSeedBytes> key = seed_bytes(seed);
    std::vector<int> drawn;
    for (long long index = 0; drawn.size() < count; ++index) {
        for (unsigned char byte : block(key, match_id, moves_before, client_seed, index)) {
            // Each face has 42 of the 252 accepted bytes. Accepting 252 to 255 too would give
            // faces 1 to 4 a 43rd. The second condition drops the rest of a block once `count` is
            // reached.
            if (byte < kAcceptBelow && drawn.size() < count) {
                drawn.push_back(byte % 6 + 1);
            }
        }
    }
    return drawn;
}

}  // namespace tolvani::fairness
