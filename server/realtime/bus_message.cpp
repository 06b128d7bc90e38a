/*
 * Converts bus messages to JSON text and back. Empty texts are left out when writing and missing
 * ones read as empty, so a message survives the round trip unchanged. Both directions must use the
 * same key names.
 */
#include "realtime/bus_message.h"

#include <boost/json.hpp>

namespace tolvani {
namespace bj = boost::json;
namespace {

// A value of another type counts as missing, so one odd field does not reject the message.
std::string text_of(const bj::object& object, std::string_view key) {
    const bj::value* value = object.if_contains(key);
    return value && value->is_string() ? std::string(value->get_string()) : std::string();
}

}  // namespace

std::string BusMessage::to_json() const {
    // Unlike the texts, the list is written even when empty.
    bj::array users(user_ids.begin(), user_ids.end());
    bj::object object{{"users", std::move(users)}};
    auto add = [&](std::string_view key, const std::string& value) {
        if (!value.empty()) {
            object[key] = value;
        }
    };
    add("session", session_id);
    add("channel", channel_id);
    add("envelope", envelope);
    add("close", close_reason);
    add("origin", origin);
    return bj::serialize(object);
}

std::optional<BusMessage> BusMessage::from_json(std::string_view text) {
    boost::system::error_code error;
    bj::value value = bj::parse(text, error);
    if (error || !value.is_object()) {
        return std::nullopt;
    }
    const bj::object& object = value.get_object();
    BusMessage message;
    // Entries that are not strings are skipped: ["a", 7, "b"] gives a and b. Without an array the
    // list stays empty.
    if (const bj::value* users = object.if_contains("users"); users && users->is_array()) {
        for (const bj::value& user : users->get_array()) {
            if (user.is_string()) {
                message.user_ids.emplace_back(user.get_string());
            }
        }
    }
    message.session_id = text_of(object, "session");
    message.channel_id = text_of(object, "channel");
    message.envelope = text_of(object, "envelope");
    message.close_reason = text_of(object, "close");
    message.origin = text_of(object, "origin");
    return message;
}

}  // namespace tolvani
