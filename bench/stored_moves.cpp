#include "stored_moves.h"

#include <algorithm>

#include "core/clock.h"
#include "core/ids.h"
#include "match/games/dice/dice_game.h"
#include "match/match_repository.h"
#include "store/database.h"

namespace tolvani::bench {
namespace {

// Two players, 13 rounds of up to three rolls and a score.
constexpr long long kMovesPerMatch = 2 * 13 * 4;
constexpr long long kMovesPerTransaction = 20000;

void store_match(MatchRepository& matches, long long moves, long long now) {
    Match match;
    match.id = random_uuid();
    match.game_id = "dice";
    match.players = {random_uuid(), random_uuid()};
    match.state = dice::DiceGame().initial_state(match.players);
    match.status = kStatusFinished;
    match.move_count = moves;
    match.updated_at = now;
    matches.insert(match);
    for (long long number = 1; number <= moves; ++number) {
        bool score = number % 4 == 0;
        MoveRow row{number,
                    match.players[(number - 1) / 4 % 2],
                    static_cast<int>((number - 1) / 8 + 1),
                    score ? "score" : "roll",
                    "31456",
                    "01001",
                    score ? std::optional<std::string>("chance") : std::nullopt,
                    score ? 19 : 0};
        matches.add_move(match.id, row, now);
    }
}

}  // namespace

long long store_finished_matches(const std::string& database_url, long long moves) {
    Database database(database_url, 1);
    long long stored = 0;
    long long matches = 0;
    while (stored < moves) {
        long long batch_end = std::min(moves, stored + kMovesPerTransaction);
        auto store = [&](soci::session& session) {
            MatchRepository repository(session, database.dialect());
            while (stored < batch_end) {
                long long count = std::min(kMovesPerMatch, moves - stored);
                store_match(repository, count, unix_millis());
                stored += count;
                ++matches;
            }
        };
        database.with_transaction(store);
    }
    return matches;
}

}  // namespace tolvani::bench
