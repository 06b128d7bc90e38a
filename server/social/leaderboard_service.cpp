/*
 * Validates a leaderboard request and reads it in one database session: the top records of a board
 * and the record of each named owner that has one. The checks come first, so a bad request does
 * not reach the database.
 */
#include "social/leaderboard_service.h"

#include <algorithm>

#include "core/status.h"

namespace tolvani {
namespace {

// Accepts 1 to 64 characters of a-z, 0-9 and underscore: "weekly_2" passes, "Weekly" and "week-2"
// do not.
bool is_board_id(const std::string& id) {
    return !id.empty() && id.size() <= 64 && std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    });
}

}  // namespace

boost::asio::awaitable<LeaderboardPage> LeaderboardService::list(std::string board_id, int limit,
                                                                 std::vector<std::string> owner_ids) {
    if (!is_board_id(board_id)) {
        throw ApiError(StatusCode::kInvalidArgument, "Die Kennung der Bestenliste ist ungültig.");
    }
    if (limit < 1 || limit > kMaxLimit) {
        throw ApiError(StatusCode::kInvalidArgument, "Es können 1 bis 100 Einträge abgefragt werden.");
    }
    if (owner_ids.size() > kMaxOwners) {
        throw ApiError(StatusCode::kInvalidArgument,
                       "Es können höchstens 100 Nutzer auf einmal abgefragt werden.");
    }
    co_return co_await database_.run([&](soci::session& session) {
        LeaderboardRepository records(session);
        LeaderboardPage page{records.top(board_id, limit), {}};
        for (const std::string& owner_id : owner_ids) {
            // Owners without a record are skipped, so owner_records can be shorter than owner_ids;
            // it keeps their order, and an id given twice appears twice.
            if (std::optional<LeaderboardRow> record = records.of_owner(board_id, owner_id)) {
                page.owner_records.push_back(std::move(*record));
            }
        }
        return page;
    });
}

}  // namespace tolvani
