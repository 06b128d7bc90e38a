#pragma once

#include <boost/asio/awaitable.hpp>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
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
    unsigned senders = 8;                    // threads that send at once, each one request at a time
    std::size_t queued_per_user = 20;        // beyond, a user's oldest queued push is dropped
    std::size_t queued_in_all = 10000;       // beyond, a new push is dropped
};

// Device tokens and push delivery. Messages go out on threads of their own, after the change that
// caused them has committed, so that a slow push service never holds a move.
//
// Each user's pushes wait in a queue of their own, in order; the senders take the next push of each
// user in turn, and at most one of a user's at a time, so that one user's many pushes (or slow
// devices) hold one sender and leave the others to everybody else.
class PushService {
  public:
    // Device tokens kept per user: a phone, a tablet and a few more. Registering one more drops the
    // user's oldest.
    static constexpr int kTokensPerUser = 10;

    PushService(Database& database, const PushSettings& settings);
    // stop() with no time left.
    ~PushService();
    PushService(const PushService&) = delete;
    PushService& operator=(const PushService&) = delete;

    bool enabled() const { return fcm_ != nullptr; }

    boost::asio::awaitable<void> register_token(Caller caller, std::string token);
    // Drops the tokens registered in the caller's session.
    boost::asio::awaitable<void> unregister(Caller caller);

    // Queues a push message for each notification of a pushed code; returns at once.
    void send(std::vector<Notification> notices);

    // Lets the queued pushes go out until they are all sent or `deadline` passes, then drops the rest
    // with one log line, ends the requests in flight and stops the senders. Later sends are dropped.
    // Idempotent.
    void stop(std::chrono::steady_clock::time_point deadline);

  private:
    struct UserQueue {
        std::deque<Notification> notices;
        bool sending = false;  // a sender is on one of the user's pushes
    };

    void run_sender(HttpClient& http);
    void deliver(HttpClient& http, const Notification& notice);
    void count_overflow(std::unique_lock<std::mutex>& lock);

    Database& database_;
    std::unique_ptr<FcmClient> fcm_;
    const PushSettings settings_;

    std::mutex mutex_;
    std::condition_variable work_ready_;
    std::condition_variable idle_;
    std::unordered_map<std::string, UserQueue> queues_;
    // Users with a queued push and none being sent, in the order of their turns.
    std::deque<std::string> turns_;
    std::size_t queued_ = 0;
    std::size_t sending_ = 0;
    bool stop_begun_ = false;
    bool stopping_ = false;  // the senders end
    std::size_t overflow_unlogged_ = 0;
    std::optional<std::chrono::steady_clock::time_point> overflow_logged_at_;

    std::vector<std::unique_ptr<HttpClient>> clients_;
    std::vector<std::thread> senders_;
};

}  // namespace tolvani
