/*
 * Builds textual ids and tokens from libsodium's random bytes. Both UUID makers fill 16 bytes and
 * hand them to one formatter, which stamps version and variant over whatever those bits held.
 */
#include "core/ids.h"

#include <sodium.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>

namespace tolvani {

namespace {

std::string uuid_text(std::array<std::uint8_t, 16> bytes, std::uint8_t version) {
    // Keeps the low four bits and puts the version in the high ones: 0xab becomes 0x4b for version
    // 4, 0x7b for version 7.
    bytes[6] = (bytes[6] & 0x0f) | static_cast<std::uint8_t>(version << 4);
    // The top two bits become 10, the variant, so 0xff turns into 0xbf.
    bytes[8] = (bytes[8] & 0x3f) | 0x80;
    // 32 hex digits, 4 hyphens and the terminating NUL.
    char text[37];
    std::snprintf(text, sizeof text, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x",
                  bytes[0], bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8],
                  bytes[9], bytes[10], bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
    return text;
}

}  // namespace

std::string random_uuid() {
    std::array<std::uint8_t, 16> bytes;
    randombytes_buf(bytes.data(), bytes.size());
    return uuid_text(bytes, 4);
}

std::string time_ordered_uuid() {
    std::array<std::uint8_t, 16> bytes;
    randombytes_buf(bytes.data(), bytes.size());
    auto milliseconds = static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                       std::chrono::system_clock::now().time_since_epoch())
                                                       .count());
    // Big-endian, so that text order follows time: byte 0 takes bits 40 to 47, byte 5 the lowest
    // eight. Ids of the same millisecond are ordered by their random rest.
    for (int i = 0; i < 6; ++i) {
        bytes[i] = static_cast<std::uint8_t>(milliseconds >> (8 * (5 - i)));
    }
    return uuid_text(bytes, 7);
}

std::string random_token(std::size_t length) {
    static constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string token(length, ' ');
    for (char& c : token) {
        // The size less one leaves out the literal's NUL; randombytes_uniform draws from 0 to 35
        // without the bias of a remainder.
        c = kAlphabet[randombytes_uniform(sizeof kAlphabet - 1)];
    }
    return token;
}

}  // namespace tolvani
