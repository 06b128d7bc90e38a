/*
 * Keeps a friendship as two rows, one for each user's view of the other, and changes both in one
 * transaction. add and block turn their targets into user records through resolve, where one bad
 * target throws before anything is written; remove works on the ids as given. add_one stores the
 * notifications within the transaction, and add publishes the resulting bus messages after it has
 * ended. list combines the friend rows with presence data.
 */
#include "social/friend_service.h"

#include <boost/json.hpp>

#include "core/status.h"
#include "core/text.h"
#include "core/timestamp.h"
#include "store/presence_repository.h"
#include "store/user_repository.h"

namespace tolvani {
namespace {

ApiError unknown_user() {
    return ApiError(StatusCode::kNotFound, "Diesen Nutzer gibt es nicht.");
}

const std::string& name_of(const UserRow& user) {
    return user.display_name.empty() ? user.username : user.display_name;
}

void check_target_count(const UserTargets& targets) {
    // Ids and usernames count together, repeats included: 60 ids and 41 usernames make 101 and are
    // refused.
    std::size_t count = targets.ids.size() + targets.usernames.size();
    if (count == 0) {
        throw ApiError(StatusCode::kInvalidArgument, "Gib mindestens einen Nutzer an.");
    }
    if (count > FriendService::kMaxTargets) {
        throw ApiError(StatusCode::kInvalidArgument,
                       "Es können höchstens 100 Nutzer auf einmal angegeben werden.");
    }
}

}  // namespace

FriendService::FriendService(Database& database, Bus& bus, NotificationService& notifications,
                             const PresenceTracker& presence)
    : database_(database), bus_(bus), notifications_(notifications), presence_(presence) {}

boost::asio::awaitable<std::vector<FriendEntry>> FriendService::list(std::string user_id) {
    long long cutoff = presence_.cutoff();
    co_return co_await database_.run([&](soci::session& session) {
        // One call fetches the online friends for the whole list, instead of one lookup per row.
        std::set<std::string> online = PresenceRepository(session).online_friends(user_id, cutoff);
        std::vector<FriendEntry> entries;
        for (FriendRow& row : FriendRepository(session).list(user_id, kMaxListed)) {
            // Read before the push below moves row.user away, id included.
            bool is_online = online.contains(row.user.id);
            entries.push_back({std::move(row.user), row.state, is_online});
        }
        return entries;
    });
}

std::vector<UserRow> FriendService::resolve(soci::session& session, const std::string& user_id,
                                            const UserTargets& targets, bool hide_blockers) {
    UserRepository users(session);
    FriendRepository friends(session);
    std::vector<UserRow> found;
    auto accept = [&](std::optional<UserRow> user) {
        // The state asked for is the target's view of the caller. A blocker gets the same error as
        // a missing user, so the caller cannot tell the two apart by it.
        if (!user || (hide_blockers && friends.state(user->id, user_id) == FriendState::kBlocked)) {
            throw unknown_user();
        }
        if (user->id == user_id) {
            throw ApiError(StatusCode::kInvalidArgument, "Das bist du selbst.");
        }
        found.push_back(std::move(*user));
    };
    for (const std::string& id : targets.ids) {
        accept(users.find(id));
    }
    for (const std::string& username : targets.usernames) {
        // Trimmed and lower-cased first, so " Anna " looks up "anna".
        accept(users.find_by_username(to_lower_ascii(trim(username))));
    }
    return found;
}

// Decides from the caller's row alone and overwrites the other's row unseen, so a block by the
// other must have been ruled out before, as add does through resolve with hide_blockers.
std::optional<BusMessage> FriendService::add_one(soci::session& session, const UserRow& me,
                                                 const UserRow& other, long long now) {
    FriendRepository friends(session);
    std::optional<FriendState> mine = friends.state(me.id, other.id);
    // A target named both by id and by username is resolved twice: the first pass leaves
    // kInviteSent or kMutual, and the second ends here without another notification.
    if (mine == FriendState::kMutual || mine == FriendState::kInviteSent) {
        return std::nullopt;
    }
    std::string content =
        boost::json::serialize(boost::json::object{{"user_id", me.id}, {"username", me.username}});
    if (mine == FriendState::kInviteReceived) {
        friends.set(me.id, other.id, FriendState::kMutual, now);
        friends.set(other.id, me.id, FriendState::kMutual, now);
        return notifications_.store(
            session, {other.id, NotificationCode::kFriendAccepted,
                      name_of(me) + " hat deine Freundschaftsanfrage angenommen.", content, me.id, true});
    }
    // Reached, for instance, when there is no row yet; a block the caller had set is replaced by
    // the request.
    friends.set(me.id, other.id, FriendState::kInviteSent, now);
    friends.set(other.id, me.id, FriendState::kInviteReceived, now);
    // Requesting, withdrawing and requesting again leaves the other one request to answer.
    NotificationRepository(session).remove_sent_by(other.id, me.id,
                                                   number_of(NotificationCode::kFriendRequest));
    return notifications_.store(session,
                                {other.id, NotificationCode::kFriendRequest,
                                 name_of(me) + " möchte mit dir befreundet sein.", content, me.id, true});
}

boost::asio::awaitable<void> FriendService::add(std::string user_id, UserTargets targets) {
    check_target_count(targets);
    std::vector<BusMessage> deliveries = co_await database_.transact([&](soci::session& session) {
        std::optional<UserRow> me = UserRepository(session).find(user_id);
        if (!me) {
            throw unknown_user();
        }
        std::vector<BusMessage> deliveries;
        long long now = unix_micros();
        for (const UserRow& other : resolve(session, user_id, targets, true)) {
            if (std::optional<BusMessage> delivery = add_one(session, *me, other, now)) {
                deliveries.push_back(std::move(*delivery));
            }
        }
        return deliveries;
    });
    // Published after the transaction, so a failed one announces nothing, and a client told of a
    // request can already read it.
    co_await publish(std::move(deliveries));
}

boost::asio::awaitable<void> FriendService::remove(std::string user_id, std::vector<std::string> ids) {
    check_target_count({ids, {}});
    co_await database_.transact([&](soci::session& session) {
        FriendRepository friends(session);
        for (const std::string& other_id : ids) {
            friends.remove(user_id, other_id);
            // The other side's block stays: removing cannot undo being blocked.
            if (friends.state(other_id, user_id) != FriendState::kBlocked) {
                friends.remove(other_id, user_id);
            }
        }
    });
}

boost::asio::awaitable<void> FriendService::block(std::string user_id, UserTargets targets) {
    check_target_count(targets);
    co_await database_.transact([&](soci::session& session) {
        FriendRepository friends(session);
        long long now = unix_micros();
        // Blockers are not hidden here, so a user can block someone who has blocked them.
        for (const UserRow& other : resolve(session, user_id, targets, false)) {
            // Between friends this leaves one row, the caller's kBlocked, and the other's is
            // removed. If the other had blocked first, both blocks stand, and each side lifts its
            // own through remove.
            friends.set(user_id, other.id, FriendState::kBlocked, now);
            if (friends.state(other.id, user_id) != FriendState::kBlocked) {
                friends.remove(other.id, user_id);
            }
        }
    });
}

boost::asio::awaitable<void> FriendService::publish(std::vector<BusMessage> deliveries) {
    for (BusMessage& delivery : deliveries) {
        co_await bus_.publish(std::move(delivery));
    }
}

}  // namespace tolvani
