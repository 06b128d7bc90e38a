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
    return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) <= ' '; });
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
    if (utf8_length(text) < kMinPasswordLength) {
        refuse("Das Passwort muss mindestens 8 Zeichen lang sein.");
    }
    if (text.size() > kMaxPasswordBytes) {
        refuse("Das Passwort ist zu lang.");
    }
}

std::string username(std::string_view text) {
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
