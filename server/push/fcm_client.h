#pragma once

#include <cstdint>
#include <map>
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

enum class PushOutcome { kDelivered, kUnregistered, kFailed };

// Firebase Cloud Messaging's HTTP v1 API. The OAuth2 access token comes from an RS256-signed assertion
// and is kept until shortly before it expires. Used from one thread at a time.
class FcmClient {
  public:
    // `api_url` is the base of the messages endpoint (https://fcm.googleapis.com in production);
    // an empty `token_url` means the key file's token_uri.
    FcmClient(ServiceAccount account, const std::string& api_url, const std::string& token_url);

    PushOutcome send(const std::string& device_token, const PushMessage& message);

  private:
    std::optional<std::string> access_token();

    ServiceAccount account_;
    std::string messages_url_;
    std::string token_url_;
    HttpClient http_;
    std::string access_token_;
    std::int64_t access_token_renew_at_ = 0;
};

}  // namespace tolvani
