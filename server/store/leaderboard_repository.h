#pragma once

#include <soci/soci.h>

#include <optional>
#include <string>
#include <vector>

namespace tolvani {

struct LeaderboardRow {
    std::string owner_id;
    long long score = 0;
    long long rank = 0;  // 1 is best
};

// Leaderboard records, one per board and owner. Order: higher score first; of equal scores, the one
// reached first; then by owner id, so that every record has a rank of its own.
class LeaderboardRepository {
  public:
    explicit LeaderboardRepository(soci::session& session) : session_(session) {}

    // Keeps the higher of the stored and the given score ("best"); a new best counts from `now`.
    void write_best(const std::string& board_id, const std::string& owner_id, long long score, long long now);
    std::vector<LeaderboardRow> top(const std::string& board_id, int limit);
    std::optional<LeaderboardRow> of_owner(const std::string& board_id, const std::string& owner_id);
    void remove_all_of(const std::string& owner_id);

  private:
    soci::session& session_;
};

}  // namespace tolvani
