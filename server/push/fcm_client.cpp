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

// FCM reports a token that no longer names an installed app with 404 or the error code UNREGISTERED.
bool reports_unregistered(const HttpReply& reply) {
    if (reply.status == 404) {
        return true;
    }
    boost::system::error_code error;
    bj::value json = bj::parse(reply.body, error);
    if (error || !json.is_object()) {
        return false;
    }
    const bj::value* details = json.as_object().if_contains("error");
    details = details && details->is_object() ? details->as_object().if_contains("details") : nullptr;
    if (!details || !details->is_array()) {
        return false;
    }
    for (const bj::value& detail : details->as_array()) {
        const bj::value* code = detail.is_object() ? detail.as_object().if_contains("errorCode") : nullptr;
        if (code && code->is_string() && code->as_string() == "UNREGISTERED") {
            return true;
        }
    }
    return false;
}

}  // namespace

FcmClient::FcmClient(ServiceAccount account, const std::string& api_url, const std::string& token_url)
    : account_(std::move(account)),
      messages_url_(api_url + "/v1/projects/" + account_.project_id + "/messages:send"),
      token_url_(token_url.empty() ? account_.token_uri : token_url) {}

std::optional<std::string> FcmClient::access_token() {
    std::int64_t now = unix_seconds();
    if (!access_token_.empty() && now < access_token_renew_at_) {
        return access_token_;
    }
    HttpReply reply = http_.post(token_url_, {"Content-Type: application/x-www-form-urlencoded"},
                                 form_encoded_assertion(account_.signed_assertion(kScope, token_url_, now)));
    boost::system::error_code error;
    bj::value json = bj::parse(reply.body, error);
    const bj::value* token =
        !error && json.is_object() ? json.as_object().if_contains("access_token") : nullptr;
    const bj::value* expires_in =
        !error && json.is_object() ? json.as_object().if_contains("expires_in") : nullptr;
    if (reply.status != 200 || !token || !token->is_string() || !expires_in || !expires_in->is_int64()) {
        log::push().warn("the token endpoint refused the service account (HTTP {})", reply.status);
        return std::nullopt;
    }
    access_token_ = std::string(token->as_string());
    access_token_renew_at_ = now + expires_in->as_int64() - kRenewMarginSeconds;
    return access_token_;
}

PushOutcome FcmClient::send(const std::string& device_token, const PushMessage& message) {
    std::optional<std::string> token = access_token();
    if (!token) {
        return PushOutcome::kFailed;
    }
    HttpReply reply =
        http_.post(messages_url_, {"Content-Type: application/json", "Authorization: Bearer " + *token},
                   bj::serialize(message_json(device_token, message)));
    if (reply.status == 200) {
        return PushOutcome::kDelivered;
    }
    if (reply.status == 401) {
        access_token_.clear();
    }
    if (reports_unregistered(reply)) {
        return PushOutcome::kUnregistered;
    }
    log::push().warn("delivery failed (HTTP {})", reply.status);
    return PushOutcome::kFailed;
}

}  // namespace tolvani
