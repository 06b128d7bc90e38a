/*
 * Converts between bytes and base64 text through libsodium, in either of two alphabets.
 */
#include "core/base64.h"

#include <sodium.h>

namespace tolvani {
namespace {

int sodium_variant(Base64 variant) {
    return variant == Base64::kStandard ? sodium_base64_VARIANT_ORIGINAL
                                        : sodium_base64_VARIANT_URLSAFE_NO_PADDING;
}

}  // namespace

std::string base64_encode(std::string_view bytes, Base64 variant) {
    std::string text(sodium_base64_ENCODED_LEN(bytes.size(), sodium_variant(variant)), '\0');
    sodium_bin2base64(text.data(), text.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                      bytes.size(), sodium_variant(variant));
    // The computed length includes a closing NUL: 3 bytes need 4 characters and the NUL, so 5
    // shrinks to 4.
    text.resize(text.find('\0'));
    return text;
}

std::optional<std::string> base64_decode(std::string_view text, Base64 variant) {
    std::string bytes(text.size(), '\0');
    std::size_t length = 0;
    const char* end = nullptr;
    // Given an end pointer, libsodium stops at a foreign character and still reports success, so
    // end must be compared with the end of the text.
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), text.data(),
                          text.size(), nullptr, &length, &end, sodium_variant(variant)) != 0 ||
        end != text.data() + text.size()) {
        return std::nullopt;
    }
    bytes.resize(length);
    return bytes;
}

}  // namespace tolvani
