#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/json.hpp>
#include <string>
#include <vector>

#include "core/caller.h"
#include "core/clock.h"
#include "match/game_registry.h"
#include "match/match.h"
#include "match/match_repository.h"
#include "match/notice.h"
#include "match/notice_sender.h"
#include "match/recent_matches.h"
#include "social/social_api.h"
#include "store/database.h"

namespace tolvani {

// Matches from creation to their end. Every change is one transaction that stores the match only if it
// is still at the move count the change was based on, with its move log entry and its notifications,
// which are delivered live and by push once it has committed.
class MatchService {
  public:
    static constexpr int kClosedListLength = 50;
    // Far more than anyone plays at once; keeps one user from burying another in invitations.
    static constexpr int kMaxActiveMatches = 300;
    // Matches whose next move needs no read first: about a megabyte per thousand.
    static constexpr std::size_t kRecentMatches = 20000;

    // A match as one of its players sees it: with when they last nudged in it.
    struct Seen {
        Match match;
        std::optional<long long> last_nudge_at;
    };

    // A match just moved, with the game's view of it after the move.
    struct Moved {
        Match match;
        boost::json::object view;
    };

    MatchService(Database& database, SocialApi& social, NoticeSender& notices, const GameRegistry& games,
                 const Clock& clock);

    // The game of a stored match; ApiError 13 for one this server does not offer.
    const Game& game_of(const Match& match) const;

    boost::asio::awaitable<Match> create(Caller caller, std::string game_id,
                                         std::vector<std::string> opponents, std::int64_t turn_hours);
    boost::asio::awaitable<Seen> get(Caller caller, std::string match_id);
    // The MatchHistory record.
    boost::asio::awaitable<boost::json::object> history(Caller caller, std::string match_id);
    boost::asio::awaitable<Moved> submit(Caller caller, std::string match_id, long long expected_move_count,
                                         boost::json::object move);
    boost::asio::awaitable<Match> cancel(Caller caller, std::string match_id);
    // Nudges the player on turn; gives when the caller may nudge again (milliseconds).
    boost::asio::awaitable<long long> nudge(Caller caller, std::string match_id);
    boost::asio::awaitable<std::vector<Match>> active(Caller caller);
    boost::asio::awaitable<std::vector<Match>> closed(Caller caller);

    // The sweeper's work on one match found idle; each acts at most once however many nodes try, and
    // does nothing when the match has moved on meanwhile.
    boost::asio::awaitable<void> expire(std::string match_id);
    boost::asio::awaitable<void> remind(std::string match_id);

    const Clock& clock() const { return clock_; }

    // Inside the transaction of an account deletion: cancels the user's active matches with others.
    std::vector<Notification> cancel_all_of(soci::session& session, const std::string& user_id);

  private:
    struct Change {
        Match match;
        std::vector<Notification> notices;
    };

    Match owned_match(soci::session& session, const std::string& match_id, const std::string& user_id,
                      bool lock);
    struct Played {
        Change change;
        MoveRow row;
        boost::json::object view;  // the game's, after the move
    };

    // The move applied to `match` in memory, with its log entry and notifications.
    Played play(Match match, const Caller& caller, long long expected_move_count,
                const boost::json::object& move);
    // Inside the write transaction: stores the move if the match is still at the expected count.
    void record(soci::session& session, const Played& played, long long expected_move_count);
    // The move played on the match as this node stored it last; none when this node has not got it at
    // the expected count, or when that copy has gone stale and the database must decide.
    boost::asio::awaitable<std::optional<Played>> submit_on_recent(const Caller& caller,
                                                                   const std::string& match_id,
                                                                   long long expected_move_count,
                                                                   const boost::json::object& move);
    // The move played on the match as read from the database, and stored.
    boost::asio::awaitable<Played> submit_on_stored(const Caller& caller, const std::string& match_id,
                                                    long long expected_move_count,
                                                    const boost::json::object& move);
    // Stores an applied move: one statement that commits on its own on PostgreSQL, a grouped commit
    // on SQLite.
    boost::asio::awaitable<void> store(const Played& played, long long expected_move_count);
    void store_on(soci::session& session, const Played& played, long long expected_move_count);
    // Cancels the locked, active `match`; its players but `actor` are told.
    std::vector<Notification> cancel_locked(soci::session& session, Match& match, MatchCancel cancel,
                                            const std::string& actor);
    void save(soci::session& session, const Match& match, long long expected_move_count);
    // Keeps an active match for its next move.
    void remember(const Match& match);
    // After the commit: pushes the change's notifications and gives its match.
    Match committed(Change change);

    // Throws ApiError 8 when a player (the creator first) has kMaxActiveMatches already.
    void require_room_for_a_match(soci::session& session, const std::vector<std::string>& players);
    void require_friends(soci::session& session, const Caller& caller,
                         const std::vector<std::string>& opponents);

    Database& database_;
    SocialApi& social_;
    NoticeSender& notices_;
    const GameRegistry& games_;
    const Clock& clock_;
    RecentMatches recent_{kRecentMatches};
};

}  // namespace tolvani
