#pragma once

#include <string>
#include <string_view>

// The rules for account fields. Each normalises what it accepts and refuses the rest with code 3.
namespace tolvani::account_rules {

constexpr std::size_t kMinPasswordLength = 8;
constexpr std::size_t kMaxPasswordBytes = 1024;
constexpr std::size_t kMaxDisplayNameLength = 32;
constexpr std::size_t kMaxAvatarBytes = 64;
// Marks stacked on one letter; enough for any language's accents, too few to paint over other rows.
constexpr std::size_t kMaxCombiningMarks = 3;

// Trimmed and in lower case.
std::string email(std::string_view text);
void password(std::string_view text);
// In lower case: 3 to 20 of a-z, 0-9, "_" and ".".
std::string username(std::string_view text);
void display_name(std::string_view text);
void avatar_url(std::string_view text);

// A fresh username of the form spieler_xxxxxx; the caller retries when it is taken.
std::string generated_username();

}  // namespace tolvani::account_rules
