#pragma once

#include <boost/asio/awaitable.hpp>
#include <string>
#include <vector>

#include "realtime/bus.h"
#include "realtime/presence_tracker.h"
#include "social/notification_service.h"
#include "store/database.h"
#include "store/friend_repository.h"

namespace tolvani {

struct FriendEntry {
    UserRow user;
    FriendState state;
    bool online = false;
};

// Users named by id or by username.
struct UserTargets {
    std::vector<std::string> ids;
    std::vector<std::string> usernames;
};

// Friend requests, friendships and blocks. A user who has blocked the caller looks unknown to them.
class FriendService {
  public:
    static constexpr int kMaxListed = 1000;
    static constexpr std::size_t kMaxTargets = 100;

    FriendService(Database& database, Bus& bus, NotificationService& notifications,
                  const PresenceTracker& presence);

    boost::asio::awaitable<std::vector<FriendEntry>> list(std::string user_id);
    // Sends a request to each target, or accepts the target's pending request.
    boost::asio::awaitable<void> add(std::string user_id, UserTargets targets);
    // Ends a friendship, declines a received request, withdraws a sent one or lifts a block.
    boost::asio::awaitable<void> remove(std::string user_id, std::vector<std::string> ids);
    boost::asio::awaitable<void> block(std::string user_id, UserTargets targets);

  private:
    // The targets' records; 3 for the caller themself, 5 for anyone unknown (or, when asked, anyone who
    // has blocked the caller).
    static std::vector<UserRow> resolve(soci::session& session, const std::string& user_id,
                                        const UserTargets& targets, bool hide_blockers);
    std::optional<BusMessage> add_one(soci::session& session, const UserRow& me, const UserRow& other,
                                      long long now);
    boost::asio::awaitable<void> publish(std::vector<BusMessage> deliveries);

    Database& database_;
    Bus& bus_;
    NotificationService& notifications_;
    const PresenceTracker& presence_;
};

}  // namespace tolvani
