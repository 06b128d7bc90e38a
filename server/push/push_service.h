#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/asio/thread_pool.hpp>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/caller.h"
#include "push/fcm_client.h"
#include "social/notification_service.h"
#include "store/database.h"

namespace tolvani {

struct PushSettings {
    std::filesystem::path credentials_file;  // a service-account key file; empty: push is off
    std::string api_url;                     // base of the FCM messages endpoint
    std::string token_url;                   // OAuth2 token endpoint; empty: the key file's
};

// Device tokens and push delivery. Messages go out on a thread of their own, after the change that
// caused them has committed, so that a slow push service never holds a move.
class PushService {
  public:
    PushService(Database& database, const PushSettings& settings);
    ~PushService();

    bool enabled() const { return fcm_ != nullptr; }

    boost::asio::awaitable<void> register_token(Caller caller, std::string token);
    // Drops the tokens registered in the caller's session.
    boost::asio::awaitable<void> unregister(Caller caller);

    // Queues a push message for each notification of a pushed code; returns at once.
    void send(std::vector<Notification> notices);

  private:
    void deliver(const Notification& notice);

    Database& database_;
    std::unique_ptr<FcmClient> fcm_;
    boost::asio::thread_pool worker_{1};
};

}  // namespace tolvani
