/*
 * Trims, lower-cases, counts and validates UTF-8 text byte by byte, without consulting the locale.
 * Decoding takes the length and the top bits from lead_of, adds the continuation bytes and then
 * checks the finished code point. is_clean_text decodes only to learn whether that succeeds.
 */
#include "core/text.h"

#include <algorithm>

namespace tolvani {
namespace {

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

}  // namespace

std::string trim(std::string_view text) {
    while (!text.empty() && is_space(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && is_space(text.back())) {
        text.remove_suffix(1);
    }
    return std::string(text);
}

// Bytes of multi-byte UTF-8 characters are all 0x80 or above, so they pass unchanged: "ÄB" becomes
// "Äb".
std::string to_lower_ascii(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return lower;
}

std::size_t utf8_length(std::string_view text) {
    // Counts the bytes that are not continuation bytes (10xxxxxx): "ü" is C3 BC and counts once.
    return std::count_if(text.begin(), text.end(),
                         [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
}

namespace {

// The length of the sequence a lead byte starts, and the smallest code point it may encode.
struct Lead {
    int length;
    char32_t bits;
    char32_t minimum;
};

std::optional<Lead> lead_of(unsigned char byte) {
    if (byte < 0x80) {
        return Lead{1, byte, 0};
    }
    if ((byte & 0xE0) == 0xC0) {
        return Lead{2, byte & 0x1Fu, 0x80};
    }
    if ((byte & 0xF0) == 0xE0) {
        return Lead{3, byte & 0x0Fu, 0x800};
    }
    if ((byte & 0xF8) == 0xF0) {
        return Lead{4, byte & 0x07u, 0x10000};
    }
    // A continuation byte, or one from 0xF8 up, cannot start a sequence.
    return std::nullopt;
}

}  // namespace

std::optional<std::u32string> decode_utf8(std::string_view text) {
    std::u32string code_points;
    for (std::size_t i = 0; i < text.size();) {
        std::optional<Lead> lead = lead_of(static_cast<unsigned char>(text[i]));
        // Checking the length here keeps the inner loop from reading past the end when the last
        // sequence is cut short.
        if (!lead || i + lead->length > text.size()) {
            return std::nullopt;
        }
        char32_t code_point = lead->bits;
        for (int k = 1; k < lead->length; ++k) {
            auto byte = static_cast<unsigned char>(text[i + k]);
            if ((byte & 0xC0) != 0x80) {
                return std::nullopt;
            }
            // Each continuation byte adds six bits: E2 82 AC starts with 2, becomes 0x82 and ends
            // as 0x20AC, the euro sign.
            code_point = (code_point << 6) | (byte & 0x3Fu);
        }
        bool surrogate = code_point >= 0xD800 && code_point <= 0xDFFF;
        // The minimum rejects overlong forms: C0 80 decodes to 0, below the 0x80 a two-byte
        // sequence must reach.
        if (code_point < lead->minimum || code_point > 0x10FFFF || surrogate) {
            return std::nullopt;
        }
        code_points.push_back(code_point);
        i += lead->length;
    }
    return code_points;
}

bool is_clean_text(std::string_view text) {
    return text.find('\0') == std::string_view::npos && decode_utf8(text).has_value();
}

}  // namespace tolvani
