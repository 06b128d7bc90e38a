/*
 * Validates the JSON content of a chat message and extracts its text. `check` throws on the first
 * rule broken and changes nothing, while `text_of` never refuses and gives an empty string for
 * content it can't use.
 */
#include "social/chat_content.h"

#include <boost/json.hpp>

#include "core/json.h"
#include "core/status.h"
#include "core/text.h"

namespace tolvani::chat_content {
namespace bj = boost::json;
namespace {

ApiError refused(const char* message) {
    return ApiError(StatusCode::kInvalidArgument, message);
}

// The result points into `value`, so it is valid only as long as that value lives.
const bj::string* text_field(const bj::value& value) {
    const bj::object* object = value.if_object();
    const bj::value* text = object ? object->if_contains("text") : nullptr;
    return text ? text->if_string() : nullptr;
}

}  // namespace

void check(std::string_view content) {
    // Tested first, so that the parser only sees input of bounded size.
    if (content.size() > kMaxContentBytes) {
        throw refused("Die Nachricht ist zu groß.");
    }
    boost::system::error_code error;
    bj::value value = bj::parse(content, error);
    const bj::string* text = error ? nullptr : text_field(value);
    if (!text) {
        throw refused("Der Inhalt der Nachricht muss ein JSON-Objekt mit einem Text „text“ sein.");
    }
    // Works on the raw text because a parsed object holds each key once and no longer shows a
    // duplicate.
    json::refuse_duplicate_keys_and_nul(content);
    // Trimming serves this test only; surrounding spaces still count towards the length below.
    if (trim(*text).empty()) {
        throw refused("Die Nachricht ist leer.");
    }
    if (utf8_length(*text) > kMaxTextLength) {
        throw refused("Die Nachricht darf höchstens 1000 Zeichen lang sein.");
    }
}

std::string text_of(std::string_view content) {
    boost::system::error_code error;
    bj::value value = bj::parse(content, error);
    const bj::string* text = error ? nullptr : text_field(value);
    // Copied because `text` points into `value`, which ends with this function.
    return text ? std::string(*text) : std::string();
}

}  // namespace tolvani::chat_content
