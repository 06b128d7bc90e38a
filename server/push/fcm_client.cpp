/*
 * Sends push messages to FCM and sorts each reply into delivered, token gone or failed. A send
 * first obtains the OAuth2 access token, from the shared cache or by posting a signed assertion to
 * the token endpoint, then posts the message with it. The mutex covers the cached token and its
 * renewal but not the delivery, so threads deliver in parallel. A 401 drops the cached token,
 * which makes the next send fetch a new one.
 */
#include "push/fcm_client.h"

#include <boost/json.hpp>

#include "core/clock.h"
#include "core/log.h"

namespace tolvani {
namespace bj = boost::json;

namespace {

constexpr std::string_view kScope = "https://www.googleapis.com/auth/firebase.messaging";
// An access token is renewed this long before the expiry that its endpoint gave.
constexpr std::int64_t kRenewMarginSeconds = 300;

std::string form_encoded_assertion(const std::string& assertion) {
    // The assertion is base64url and dots only, which need no escaping in a form body.
    return "grant_type=urn%3Aietf%3Aparams%3Aoauth%3Agrant-type%3Ajwt-bearer&assertion=" + assertion;
}

// The nested braces become JSON objects because each inner list is made of pairs that start with a
// string.
bj::object message_json(const std::string& device_token, const PushMessage& message) {
    bj::object data;
    for (const auto& [key, value] : message.data) {
        data[key] = value;
    }
    return {{"message",
             {{"token", device_token},
              {"notification", {{"title", message.title}, {"body", message.body}}},
              {"data", std::move(data)}}}};
}

// The result points into the given value and is valid only while that value lives; null when there
// is no error object.
const bj::object* error_of(const bj::value& json) {
    const bj::value* error = json.is_object() ? json.as_object().if_contains("error") : nullptr;
    return error && error->is_object() ? &error->as_object() : nullptr;
}

bool is_text(const bj::value* value, std::string_view text) {
    return value && value->is_string() && value->as_string() == text;
}

// The empty array is static because the caller receives a reference, which a local array would
// leave dangling. Absent or oddly typed fields then simply loop zero times.
const bj::array& array_or_empty(const bj::value* value) {
    static const bj::array empty;
    return value && value->is_array() ? value->as_array() : empty;
}

// FCM reports a token that no longer names an installed app with 404 or the error code UNREGISTERED,
// and one that is no registration token at all with 400 INVALID_ARGUMENT that names the token: a
// violation of the field message.token, or the text "The registration token is not a valid FCM
// registration token". INVALID_ARGUMENT about another field (a data key, the size) keeps the token.
bool reports_token_gone(const HttpReply& reply) {
    // Decided by the status alone, before parsing, so the body of a 404 need not be JSON.
    if (reply.status == 404) {
        return true;
    }
    boost::system::error_code parse_error;
    bj::value json = bj::parse(reply.body, parse_error);
    const bj::object* error = parse_error ? nullptr : error_of(json);
    if (!error) {
        return false;
    }
    // INVALID_ARGUMENT may stand in the error's status or in the errorCode of a detail; either
    // sets the flag.
    bool invalid_argument = is_text(error->if_contains("status"), "INVALID_ARGUMENT");
    bool names_token = false;
    const bj::value* message = error->if_contains("message");
    if (message && message->is_string() &&
        std::string_view(message->as_string()).find("registration token") != std::string_view::npos) {
        names_token = true;
    }
    for (const bj::value& detail : array_or_empty(error->if_contains("details"))) {
        if (!detail.is_object()) {
            continue;
        }
        const bj::value* code = detail.as_object().if_contains("errorCode");
        // This code settles the matter whatever the HTTP status is.
        if (is_text(code, "UNREGISTERED")) {
            return true;
        }
        invalid_argument = invalid_argument || is_text(code, "INVALID_ARGUMENT");
        for (const bj::value& violation : array_or_empty(detail.as_object().if_contains("fieldViolations"))) {
            if (violation.is_object() &&
                is_text(violation.as_object().if_contains("field"), "message.token")) {
                names_token = true;
            }
        }
    }
    // All three must hold. A 400 INVALID_ARGUMENT whose only violation names "message.data" leaves
    // names_token false, unless the message text speaks of a registration token, and the device
    // token is kept.
    return reply.status == 400 && invalid_argument && names_token;
}

}  // namespace

// The account must be initialised first, as the other two members read its project id and token
// address; by then the parameter has been moved from.
FcmClient::FcmClient(ServiceAccount account, const std::string& api_url, const std::string& token_url)
    : account_(std::move(account)),
      messages_url_(api_url + "/v1/projects/" + account_.project_id + "/messages:send"),
      token_url_(token_url.empty() ? account_.token_uri : token_url) {}

std::optional<std::string> FcmClient::access_token(HttpClient& http) {
    std::lock_guard lock(token_mutex_);
    // Read after the lock is acquired: a thread that waited for another's fetch compares the
    // current time and finds the fresh token.
    std::int64_t now = unix_seconds();
    if (!access_token_.empty() && now < access_token_renew_at_) {
        return access_token_;
    }
    HttpReply reply = http.post(token_url_, {"Content-Type: application/x-www-form-urlencoded"},
                                form_encoded_assertion(account_.signed_assertion(kScope, token_url_, now)));
    boost::system::error_code error;
    bj::value json = bj::parse(reply.body, error);
    const bj::value* token =
        !error && json.is_object() ? json.as_object().if_contains("access_token") : nullptr;
    const bj::value* expires_in =
        !error && json.is_object() ? json.as_object().if_contains("expires_in") : nullptr;
    // A transport failure (status 0, empty body) also ends here. The lifetime must be a JSON
    // integer; "3600" as a string is refused.
    if (reply.status != 200 || !token || !token->is_string() || !expires_in || !expires_in->is_int64()) {
        log::with_fields(log::push(), spdlog::level::warn, {{"status", reply.status}},
                         "the token endpoint refused the service account (HTTP {})", reply.status);
        return std::nullopt;
    }
    // The cache changes only after the checks, so a failed fetch is tried again by the next send.
    access_token_ = std::string(token->as_string());
    // With a lifetime of 3600 seconds the token is used for 3300. A lifetime of 300 or less is
    // already due at the next call, which then fetches again.
    access_token_renew_at_ = now + expires_in->as_int64() - kRenewMarginSeconds;
    return access_token_;
}

void FcmClient::forget_access_token(const std::string& token) {
    std::lock_guard lock(token_mutex_);
    // Another thread may have renewed the token since this one was refused; the comparison keeps
    // the newer token from being thrown away.
    if (access_token_ == token) {
        access_token_.clear();
    }
}

PushOutcome FcmClient::send(HttpClient& http, const std::string& device_token, const PushMessage& message) {
    // A copy of the token, so that a renewal by another thread does not change it during the
    // delivery.
    std::optional<std::string> token = access_token(http);
    if (!token) {
        return PushOutcome::kFailed;
    }
    HttpReply reply =
        http.post(messages_url_, {"Content-Type: application/json", "Authorization: Bearer " + *token},
                  bj::serialize(message_json(device_token, message)));
    if (reply.status == 200) {
        return PushOutcome::kDelivered;
    }
    if (reply.status == 0) {
        return PushOutcome::kFailed;  // the HTTP client said why
    }
    // This message is not sent again: unless the body reports the device token gone, the outcome
    // is a failure.
    if (reply.status == 401) {
        forget_access_token(*token);
    }
    if (reports_token_gone(reply)) {
        return PushOutcome::kTokenGone;
    }
    log::with_fields(log::push(), spdlog::level::warn, {{"status", reply.status}},
                     "delivery failed (HTTP {})", reply.status);
    return PushOutcome::kFailed;
}

}  // namespace tolvani
