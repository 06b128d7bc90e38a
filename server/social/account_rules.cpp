/*
 * Checks the fields of an account and throws an ApiError with kInvalidArgument at the first rule
 * broken. The e-mail address and username come back normalised, and callers must store and compare
 * that returned form; the other checks return nothing and leave the text as it is. Limits named in
 * characters are counted with utf8_length, limits in bytes with size().
 */
#include "social/account_rules.h"

#include <algorithm>

#include "core/ids.h"
#include "core/status.h"
#include "core/text.h"

namespace tolvani::account_rules {
namespace {

void refuse(const char* message) {
    throw ApiError(StatusCode::kInvalidArgument, message);
}

bool is_username_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.';
}

bool has_space_or_control(std::string_view text) {
    // The cast matters where char is signed: bytes of non-ASCII letters would be negative there
    // and count as control characters.
    return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) <= ' '; });
}

bool is_control(char32_t c) {
    // The last two values are the Unicode line and paragraph separators, which lie outside the
    // control ranges but can still break a name over two lines.
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
}

// Embeddings, overrides and isolates reorder the text around the name wherever it is shown.
bool is_bidi_control(char32_t c) {
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// Only marks in these five ranges are counted; any other code point ends a run in
// has_long_mark_run.
bool is_combining_mark(char32_t c) {
    return (c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x1DC0 && c <= 0x1DFF) ||
           (c >= 0x20D0 && c <= 0x20FF) || (c >= 0xFE20 && c <= 0xFE2F);
}

bool has_long_mark_run(const std::u32string& code_points) {
    std::size_t run = 0;
    for (char32_t c : code_points) {
        // Any code point that is not a mark resets the run, so the limit holds per letter: a
        // letter with three marks passes, a fourth in a row is refused, and a new letter starts
        // again at zero.
        run = is_combining_mark(c) ? run + 1 : 0;
        if (run > kMaxCombiningMarks) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::string email(std::string_view text) {
    std::string normalised = to_lower_ascii(trim(text));
    std::size_t at = normalised.find('@');
    std::size_t dot = at == std::string::npos ? std::string::npos : normalised.find('.', at + 2);
    bool valid = !normalised.empty() && normalised.size() <= 254 && at != 0 && at != std::string::npos &&
                 normalised.find('@', at + 1) == std::string::npos && dot != std::string::npos &&
                 dot + 1 < normalised.size() && !has_space_or_control(normalised);
    if (!valid) {
        refuse("Bitte gib eine gültige E-Mail-Adresse ein.");
    }
    return normalised;
}

void password(std::string_view text) {
    // The minimum counts characters and the maximum counts bytes: eight two-byte letters are 16
    // bytes and pass both.
    if (utf8_length(text) < kMinPasswordLength) {
        refuse("Das Passwort muss mindestens 8 Zeichen lang sein.");
    }
    if (text.size() > kMaxPasswordBytes) {
        refuse("Das Passwort ist zu lang.");
    }
}

std::string username(std::string_view text) {
    // Lowering comes first, so "Anna_1" is accepted as "anna_1". Nothing is trimmed, so a leading
    // space is refused. Counting bytes is enough because every accepted character is a single
    // byte.
    std::string normalised = to_lower_ascii(text);
    if (normalised.size() < 3 || normalised.size() > 20 ||
        !std::all_of(normalised.begin(), normalised.end(), is_username_char)) {
        refuse("Der Nutzername muss 3 bis 20 Zeichen lang sein und darf nur a–z, 0–9, _ und . enthalten.");
    }
    return normalised;
}

void display_name(std::string_view text) {
    if (utf8_length(text) > kMaxDisplayNameLength) {
        refuse("Der Anzeigename darf höchstens 32 Zeichen lang sein.");
    }
    // The JSON parser has checked the encoding.
    std::u32string code_points = decode_utf8(text).value_or(U"");
    if (std::any_of(code_points.begin(), code_points.end(),
                    [](char32_t c) { return is_control(c) || is_bidi_control(c); })) {
        refuse("Der Anzeigename darf keine Steuerzeichen enthalten.");
    }
    if (has_long_mark_run(code_points)) {
        refuse("Der Anzeigename enthält zu viele Akzente auf einem Buchstaben.");
    }
}

void avatar_url(std::string_view text) {
    if (text.size() > kMaxAvatarBytes) {
        refuse("Der Avatar ist ungültig.");
    }
}

std::string generated_username() {
    return "spieler_" + random_token(6);
}

}  // namespace tolvani::account_rules
