#include "core/json.h"

#include "core/status.h"

namespace tolvani::json {
namespace {

ApiError missing(std::string_view key) {
    return ApiError(StatusCode::kInvalidArgument, "Das Feld „" + std::string(key) + "“ fehlt.");
}

ApiError mistyped(std::string_view key) {
    return ApiError(StatusCode::kInvalidArgument,
                    "Das Feld „" + std::string(key) + "“ hat den falschen Typ.");
}

// The value under `key`, or null when the key is absent or holds null.
const bj::value* present(const bj::object& object, std::string_view key) {
    const bj::value* value = object.if_contains(key);
    return value && !value->is_null() ? value : nullptr;
}

const bj::value& required(const bj::object& object, std::string_view key) {
    const bj::value* value = present(object, key);
    if (!value) {
        throw missing(key);
    }
    return *value;
}

}  // namespace

bj::object parse_object(std::string_view text) {
    boost::system::error_code error;
    bj::value value = bj::parse(text, error);
    if (error) {
        throw ApiError(StatusCode::kInvalidArgument, "Die Anfrage ist kein gültiges JSON.");
    }
    if (!value.is_object()) {
        throw ApiError(StatusCode::kInvalidArgument, "Die Anfrage muss ein JSON-Objekt sein.");
    }
    return std::move(value.as_object());
}

std::string required_string(const bj::object& object, std::string_view key) {
    const bj::value& value = required(object, key);
    if (!value.is_string()) {
        throw mistyped(key);
    }
    return std::string(value.get_string());
}

std::optional<std::string> optional_string(const bj::object& object, std::string_view key) {
    const bj::value* value = present(object, key);
    if (!value) {
        return std::nullopt;
    }
    if (!value->is_string()) {
        throw mistyped(key);
    }
    return std::string(value->get_string());
}

bool optional_bool(const bj::object& object, std::string_view key, bool fallback) {
    const bj::value* value = present(object, key);
    if (!value) {
        return fallback;
    }
    if (!value->is_bool()) {
        throw mistyped(key);
    }
    return value->get_bool();
}

std::int64_t required_int(const bj::object& object, std::string_view key) {
    const bj::value& value = required(object, key);
    if (value.is_int64()) {
        return value.get_int64();
    }
    if (value.is_uint64() && value.get_uint64() <= static_cast<std::uint64_t>(INT64_MAX)) {
        return static_cast<std::int64_t>(value.get_uint64());
    }
    if (value.is_double()) {
        double number = value.get_double();
        if (number == static_cast<double>(static_cast<std::int64_t>(number))) {
            return static_cast<std::int64_t>(number);
        }
    }
    throw mistyped(key);
}

const bj::array& required_array(const bj::object& object, std::string_view key) {
    const bj::value& value = required(object, key);
    if (!value.is_array()) {
        throw mistyped(key);
    }
    return value.get_array();
}

const bj::object& required_object(const bj::object& object, std::string_view key) {
    const bj::value& value = required(object, key);
    if (!value.is_object()) {
        throw mistyped(key);
    }
    return value.get_object();
}

std::vector<std::string> required_string_list(const bj::object& object, std::string_view key) {
    std::vector<std::string> texts;
    for (const bj::value& element : required_array(object, key)) {
        if (!element.is_string()) {
            throw mistyped(key);
        }
        texts.emplace_back(element.get_string());
    }
    return texts;
}

}  // namespace tolvani::json
