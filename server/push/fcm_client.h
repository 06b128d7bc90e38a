#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "push/http_client.h"
#include "push/service_account.h"

namespace tolvani {

struct PushMessage {
    std::string title;
    std::string body;
    std::map<std::string, std::string> data;
};

// kTokenGone: FCM reports that the device token names no installed app (404 UNREGISTERED) or is no
// registration token at all (400 INVALID_ARGUMENT about the token); either way it is of no more use.
enum class PushOutcome { kDelivered, kTokenGone, kFailed };

// Firebase Cloud Messaging's HTTP v1 API. The OAuth2 access token comes from an RS256-signed assertion
// and is kept, for every thread, until shortly before it expires. Several threads may send at once,
// each over an HttpClient of its own.
class FcmClient {
  public:
    // `api_url` is the base of the messages endpoint (https://fcm.googleapis.com in production);
    // an empty `token_url` means the key file's token_uri.
    FcmClient(ServiceAccount account, const std::string& api_url, const std::string& token_url);

    PushOutcome send(HttpClient& http, const std::string& device_token, const PushMessage& message);

  private:
    std::optional<std::string> access_token(HttpClient& http);
    void forget_access_token(const std::string& token);

    const ServiceAccount account_;
    const std::string messages_url_;
    const std::string token_url_;
    std::mutex token_mutex_;  // held while a token is fetched, so that only one thread fetches it
    std::string access_token_;
    std::int64_t access_token_renew_at_ = 0;
};

}  // namespace tolvani
