#pragma once

#include <boost/json.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Readers for request bodies: each refuses what it cannot use with code 3 and a German text.
namespace tolvani::json {

namespace bj = boost::json;

// Refuses, besides malformed JSON, a key twice in one object (readers disagree on which one counts)
// and NUL in any text (SQLite keeps it, PostgreSQL cuts it).
bj::object parse_object(std::string_view text);
// The same checks for JSON that a request carries as text (chat content); syntax is the caller's.
void refuse_duplicate_keys_and_nul(std::string_view text);

std::string required_string(const bj::object& object, std::string_view key);
std::optional<std::string> optional_string(const bj::object& object, std::string_view key);
bool optional_bool(const bj::object& object, std::string_view key, bool fallback);
std::int64_t required_int(const bj::object& object, std::string_view key);
std::int64_t optional_int(const bj::object& object, std::string_view key, std::int64_t fallback);
const bj::array& required_array(const bj::object& object, std::string_view key);
const bj::object& required_object(const bj::object& object, std::string_view key);

// The elements of `key`, which must be an array of texts.
std::vector<std::string> required_string_list(const bj::object& object, std::string_view key);

}  // namespace tolvani::json
