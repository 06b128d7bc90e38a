// The statements of a move on SQLite, without the disk: the time per move of its match update, move insert
// and notification insert, many moves in one transaction, once on the commit group's connection (where
// they stay prepared) and once on a pooled connection (where each is prepared for its move).
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "core/ids.h"
#include "match/match_repository.h"
#include "store/database.h"
#include "store/migrations.h"
#include "store/user_repository.h"

namespace tolvani::bench {
namespace {

constexpr int kMatches = 1000;
constexpr int kMovesPerMatch = 20;
constexpr int kRounds = 5;

std::vector<Match> create_matches(Database& database) {
    std::vector<Match> matches(kMatches);
    auto create = [&](soci::session& session) {
        UserRepository users(session);
        MatchRepository repository(session, database.dialect());
        for (Match& match : matches) {
            match.id = random_uuid();
            match.game_id = "dice";
            match.state = "{}";
            for (int seat = 0; seat < 2; ++seat) {
                UserRow user{random_uuid(), "user_" + random_token(8), "", "", ""};
                user.email = user.username + "@example.org";
                users.insert(user, "hash", 1);
                match.players.push_back(user.id);
            }
            match.current_player = match.players.front();
            repository.insert(match);
        }
    };
    database.with_transaction(create);
    return matches;
}

// One move of each of a fresh set of matches per pass, all in one transaction; microseconds per move of
// the statements alone. Fresh players, as a user's stored notifications make the cap's statement slower.
template <class InTransaction>
double time_moves(Database& database, InTransaction in_transaction) {
    std::vector<Match> matches = create_matches(database);
    double seconds = 0;
    auto passes = [&](soci::session& session) {
        MatchRepository repository(session, database.dialect());
        auto start = std::chrono::steady_clock::now();
        for (int pass = 0; pass < kMovesPerMatch; ++pass) {
            for (Match& match : matches) {
                long long expected = match.move_count++;
                match.updated_at = 1000 + match.move_count;
                MoveRow move{match.move_count, match.players.front(), 1, "roll", "31456",
                             "00000",          std::nullopt,          0};
                NotificationRow notice{random_uuid(),         match.players.back(),   1, "Du bist dran", "{}",
                                       match.players.front(), match.updated_at * 1000};
                repository.advance(match, expected, move, {notice});
            }
        }
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    in_transaction(passes);
    return seconds * 1e6 / (static_cast<double>(kMovesPerMatch) * kMatches);
}

}  // namespace
}  // namespace tolvani::bench

int main() {
    using namespace tolvani;
    namespace fs = std::filesystem;
    fs::path folder = fs::temp_directory_path() / ("tolvani-move-statements-" + random_token(8));
    {
        Database database("sqlite:" + (folder / "bench.db").string(), 1);
        apply_migrations(database);
        for (int round = 1; round <= bench::kRounds; ++round) {
            double kept = bench::time_moves(database, [&](auto& work) { database.with_write(work); });
            double prepared =
                bench::time_moves(database, [&](auto& work) { database.with_transaction(work); });
            std::printf(
                "round %d: %.1f us a move with kept statements, %.1f us prepared for each move (%d moves "
                "each)\n",
                round, kept, prepared, bench::kMovesPerMatch * bench::kMatches);
        }
    }
    fs::remove_all(folder);
    return 0;
}
