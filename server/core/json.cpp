/*
 * Turns request text into a Boost.JSON object and reads typed fields out of it, throwing ApiError
 * with kInvalidArgument for what does not fit. The text is parsed twice: once into a value, then
 * by a handler that only inspects, because a finished object no longer shows that a key was
 * repeated. The field readers rest on two lookups, one that yields null for an absent field and
 * one that throws, so a JSON null counts as absent throughout.
 */
#include "core/json.h"

#include <boost/json/basic_parser_impl.hpp>
#include <unordered_set>
#include <vector>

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

// The reference points into `object`, as do those that required_array and required_object return:
// the object must outlive them and stay unmodified meanwhile.
const bj::value& required(const bj::object& object, std::string_view key) {
    const bj::value* value = present(object, key);
    if (!value) {
        throw missing(key);
    }
    return *value;
}

// A basic_parser handler that builds nothing: it only looks for repeated keys and NUL characters.
class TextChecker {
  public:
    // basic_parser demands these four limits of its handler; the largest size_t in effect switches
    // them off.
    static constexpr std::size_t max_object_size = std::size_t(-1);
    static constexpr std::size_t max_array_size = std::size_t(-1);
    static constexpr std::size_t max_key_size = std::size_t(-1);
    static constexpr std::size_t max_string_size = std::size_t(-1);

    // The handler stops the parser with the same syntax error in both cases, so these flags are
    // what tells the caller which rule was broken.
    bool duplicate_key = false;
    bool nul = false;

    bool on_document_begin(boost::system::error_code&) { return true; }
    bool on_document_end(boost::system::error_code&) { return true; }
    bool on_array_begin(boost::system::error_code&) { return true; }
    bool on_array_end(std::size_t, boost::system::error_code&) { return true; }
    bool on_object_begin(boost::system::error_code&) {
        // One set of keys per open object, the innermost last. So {"a":{"a":1}} passes, while
        // {"a":1,"a":2} is refused.
        keys_.emplace_back();
        return true;
    }
    bool on_object_end(std::size_t, boost::system::error_code&) {
        keys_.pop_back();
        return true;
    }
    // The parser may deliver a string in several parts. NUL is a single character, so each part
    // can be checked by itself without joining them.
    bool on_string_part(bj::string_view part, std::size_t, boost::system::error_code& error) {
        return accept(part, error);
    }
    bool on_string(bj::string_view part, std::size_t, boost::system::error_code& error) {
        return accept(part, error);
    }
    bool on_key_part(bj::string_view part, std::size_t, boost::system::error_code& error) {
        key_.append(part.data(), part.size());
        return accept(part, error);
    }
    bool on_key(bj::string_view part, std::size_t, boost::system::error_code& error) {
        key_.append(part.data(), part.size());
        if (!accept(part, error)) {
            return false;
        }
        // insert() reports false in `second` when this object already has the key.
        if (!keys_.back().insert(std::move(key_)).second) {
            duplicate_key = true;
            error = bj::error::syntax;
            return false;
        }
        // Must be empty before the next key begins, also one of an object nested in this key's
        // value; otherwise the two names would run together.
        key_.clear();
        return true;
    }
    bool on_number_part(bj::string_view, boost::system::error_code&) { return true; }
    bool on_int64(std::int64_t, bj::string_view, boost::system::error_code&) { return true; }
    bool on_uint64(std::uint64_t, bj::string_view, boost::system::error_code&) { return true; }
    bool on_double(double, bj::string_view, boost::system::error_code&) { return true; }
    bool on_bool(bool, boost::system::error_code&) { return true; }
    bool on_null(boost::system::error_code&) { return true; }
    bool on_comment_part(bj::string_view, boost::system::error_code&) { return true; }
    bool on_comment(bj::string_view, boost::system::error_code&) { return true; }

  private:
    bool accept(bj::string_view part, boost::system::error_code& error) {
        if (part.find('\0') != bj::string_view::npos) {
            nul = true;
            // Returning false makes the parser stop, and it expects the error to be set then.
            error = bj::error::syntax;
            return false;
        }
        return true;
    }

    std::vector<std::unordered_set<std::string>> keys_;
    // The part of the current key received so far.
    std::string key_;
};

}  // namespace

void refuse_duplicate_keys_and_nul(std::string_view text) {
    bj::basic_parser<TextChecker> parser(bj::parse_options{});
    boost::system::error_code error;
    // `false` says that no more text follows. The error is not looked at: after a syntax error
    // neither flag is set and the function returns normally, so the caller has to parse the text
    // itself to learn of it.
    parser.write_some(false, text.data(), text.size(), error);
    if (parser.handler().duplicate_key) {
        throw ApiError(StatusCode::kInvalidArgument, "Ein Feld kommt in der Anfrage doppelt vor.");
    }
    if (parser.handler().nul) {
        throw ApiError(StatusCode::kInvalidArgument, "Texte dürfen kein Nullzeichen enthalten.");
    }
}

bj::object parse_object(std::string_view text) {
    boost::system::error_code error;
    bj::value value = bj::parse(text, error);
    if (error) {
        throw ApiError(StatusCode::kInvalidArgument, "Die Anfrage ist kein gültiges JSON.");
    }
    if (!value.is_object()) {
        throw ApiError(StatusCode::kInvalidArgument, "Die Anfrage muss ein JSON-Objekt sein.");
    }
    // Runs after the parse, so malformed text has already been reported as such and only the two
    // extra rules are left to check.
    refuse_duplicate_keys_and_nul(text);
    return std::move(value.as_object());
}

std::string required_string(const bj::object& object, std::string_view key) {
    const bj::value& value = required(object, key);
    if (!value.is_string()) {
        throw mistyped(key);
    }
    return std::string(value.get_string());
}

// Only an absent or null field gives nullopt; a value of another type throws, and an empty string
// is returned as a value.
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
    // Boost.JSON's conversion refuses a fraction and a double beyond the range (1e300), which a cast
    // would turn into undefined behaviour. Its limits are exact for long long only: for long (what
    // std::int64_t is here) it lets 2^63 through.
    boost::system::error_code error;
    // A number written as a double is accepted when it is whole: 3.0 gives 3, 3.5 is an error. A
    // string such as "3" is refused as well. An absent field throws in required() before any
    // conversion.
    long long number = required(object, key).to_number<long long>(error);
    if (error) {
        throw mistyped(key);
    }
    return number;
}

std::int64_t optional_int(const bj::object& object, std::string_view key, std::int64_t fallback) {
    // The fallback covers absence and null only; a present value that is no integer still throws.
    return present(object, key) ? required_int(object, key) : fallback;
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

// One element that is not a string, null included, refuses the whole list, and the error names the
// list's key, not the element. An empty array gives an empty vector.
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
