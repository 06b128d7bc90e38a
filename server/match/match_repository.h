#pragma once

#include <soci/soci.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "match/match.h"
#include "match/move_row.h"
#include "store/database.h"
#include "store/notification_repository.h"

namespace tolvani {

// The tables matches, match_players, match_moves and match_nudges.
class MatchRepository {
  public:
    MatchRepository(soci::session& session, Dialect dialect) : session_(session), dialect_(dialect) {}

    void insert(const Match& match);
    std::optional<Match> find(const std::string& id);
    // The match, locked against other writers until the transaction ends.
    std::optional<Match> lock(const std::string& id);
    // Stores `match` if it is still active at `expected_move_count`; false when another write came first.
    bool update(const Match& match, long long expected_move_count);
    void add_move(const std::string& match_id, const MoveRow& move, long long now);
    // update() and add_move() of the move that brought the match to its state, and the notifications
    // it sends; false, storing nothing, when another write came first. On PostgreSQL one statement
    // that commits on its own outside a transaction.
    bool advance(const Match& match, long long expected_move_count, const MoveRow& move,
                 const std::vector<NotificationRow>& notifications);
    std::vector<MoveRow> moves(const std::string& match_id);

    // The user's matches, most recently changed first.
    std::vector<Match> active_of(const std::string& user_id, int limit = std::numeric_limits<int>::max());
    int active_count(const std::string& user_id);
    std::vector<Match> closed_of(const std::string& user_id, int limit);

    // Ids of active matches of the turn time that were last changed at or before `cutoff`
    // (milliseconds), oldest first.
    std::vector<std::string> idle_since(int turn_hours, long long cutoff, bool unreminded_only, int limit);

    // When the user last nudged in the match, if ever.
    std::optional<long long> last_nudge(const std::string& match_id, const std::string& user_id);
    void record_nudge(const std::string& match_id, const std::string& user_id, long long now);

    // Removes the user from every match list; matches that had no other player go entirely.
    void forget_player(const std::string& user_id);

  private:
    std::optional<Match> find_one(const std::string& query, const std::string& id);
    std::vector<Match> fetch(soci::statement& statement);
    std::vector<Match> of_user(const std::string& user_id, const char* status_condition, int limit);

    soci::session& session_;
    Dialect dialect_;
};

}  // namespace tolvani
