/*
 * Stores one best score per board and owner, and works out ranks on reading, since none is stored.
 * top() numbers the rows in the order its query gives them, while of_owner() counts the records
 * ahead of one. Both must use the same order, or an owner's rank would differ between them.
 */
#include "store/leaderboard_repository.h"

namespace tolvani {

void LeaderboardRepository::write_best(const std::string& board_id, const std::string& owner_id,
                                       long long score, long long now) {
    // An equal or lower score changes nothing, so the earlier time stands and keeps its place
    // among ties: with 300 stored at time 10, a 300 at time 20 is ignored, while a 310 replaces
    // both score and time.
    session_ << "INSERT INTO leaderboard_records (board_id, owner_id, score, reached_at) "
                "VALUES (:board_id, :owner_id, :score, :now) ON CONFLICT (board_id, owner_id) "
                "DO UPDATE SET score = excluded.score, reached_at = excluded.reached_at "
                "WHERE excluded.score > leaderboard_records.score",
        soci::use(board_id), soci::use(owner_id), soci::use(score), soci::use(now);
}

std::vector<LeaderboardRow> LeaderboardRepository::top(const std::string& board_id, int limit) {
    std::vector<LeaderboardRow> rows;
    LeaderboardRow row;
    soci::statement select =
        (session_.prepare << "SELECT owner_id, score FROM leaderboard_records WHERE board_id = :board_id "
                             "ORDER BY score DESC, reached_at, owner_id LIMIT :limit",
         soci::use(board_id), soci::use(limit), soci::into(row.owner_id), soci::into(row.score));
    select.execute();
    while (select.fetch()) {
        // Taken before the row is added, so the first row gets rank 1.
        row.rank = static_cast<long long>(rows.size()) + 1;
        rows.push_back(row);
    }
    return rows;
}

std::optional<LeaderboardRow> LeaderboardRepository::of_owner(const std::string& board_id,
                                                              const std::string& owner_id) {
    LeaderboardRow row{owner_id};
    long long reached_at = 0;
    session_ << "SELECT score, reached_at FROM leaderboard_records WHERE board_id = :board_id AND owner_id = "
                ":owner_id",
        soci::use(board_id), soci::use(owner_id), soci::into(row.score), soci::into(reached_at);
    if (!session_.got_data()) {
        return std::nullopt;
    }
    long long ahead = 0;
    // Counts the records that sort before this one. For owner b with 50 reached at 7, a 60, a 50
    // reached at 5 and owner a's 50 reached at 7 are ahead, but a 50 reached at 9 is not: 3 ahead,
    // so rank 4.
    session_ << "SELECT COUNT(*) FROM leaderboard_records WHERE board_id = :board_id AND (score > :score "
                "OR (score = :score2 AND (reached_at < :reached_at "
                "OR (reached_at = :reached_at2 AND owner_id < :owner_id))))",
        soci::use(board_id), soci::use(row.score), soci::use(row.score), soci::use(reached_at),
        soci::use(reached_at), soci::use(owner_id), soci::into(ahead);
    row.rank = ahead + 1;
    return row;
}

void LeaderboardRepository::remove_all_of(const std::string& owner_id) {
    session_ << "DELETE FROM leaderboard_records WHERE owner_id = :owner_id", soci::use(owner_id);
}

}  // namespace tolvani
