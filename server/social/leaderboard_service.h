#pragma once

#include <boost/asio/awaitable.hpp>
#include <string>
#include <vector>

#include "store/database.h"
#include "store/leaderboard_repository.h"

namespace tolvani {

struct LeaderboardPage {
    std::vector<LeaderboardRow> records;        // the best, best first
    std::vector<LeaderboardRow> owner_records;  // of the owners asked for, wherever they stand
};

// Reading leaderboards. Scores are written by the server itself (SocialApi), never by clients.
class LeaderboardService {
  public:
    static constexpr int kMaxLimit = 100;
    static constexpr std::size_t kMaxOwners = 100;

    explicit LeaderboardService(Database& database) : database_(database) {}

    boost::asio::awaitable<LeaderboardPage> list(std::string board_id, int limit,
                                                 std::vector<std::string> owner_ids);

  private:
    Database& database_;
};

}  // namespace tolvani
