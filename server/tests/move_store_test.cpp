// A move that the database refuses stores nothing of itself, and the statements that the writer keeps
// prepared from move to move still store the next one in full.
#include <gtest/gtest.h>

#include "core/ids.h"
#include "match/match_repository.h"
#include "store/database.h"
#include "store/notification_repository.h"
#include "store/user_repository.h"
#include "support/test_server.h"

namespace tolvani::testing {
namespace {

class MoveStore : public DatabaseTest {
  protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        match_.id = random_uuid();
        match_.game_id = "dice";
        match_.state = "{}";
        auto add_players = [&](soci::session& session) {
            for (std::string name : {"anna", "ben"}) {
                UserRow user{random_uuid(), name, "", "", name + "@example.org"};
                UserRepository(session).insert(user, "hash", 1);
                match_.players.push_back(user.id);
            }
            match_.current_player = match_.players.front();
            MatchRepository(session, database_->dialect()).insert(match_);
        };
        database_->with_write(add_players);
    }

    // A move of match_ from `expected` with its turn notification, as the match service stores it.
    bool advance(long long expected, long long move_number, const std::string& notification_id) {
        Match moved = match_;
        moved.move_count = expected + 1;
        moved.updated_at = 1000 + moved.move_count;
        MoveRow move{move_number, moved.players.front(), 1, "roll", "31456", "00000", std::nullopt, 0};
        NotificationRow notice{notification_id,       moved.players.back(),   1, "Du bist dran", "{}",
                               moved.players.front(), moved.updated_at * 1000};
        // As the server writes: on SQLite in the commit group, whose statements are kept.
        auto store = [&](soci::session& session) {
            return MatchRepository(session, database_->dialect()).advance(moved, expected, move, {notice});
        };
        bool stored = database_->with_write(store);
        if (stored) {
            match_ = moved;
        }
        return stored;
    }

    struct Stored {
        long long move_count = 0;
        std::size_t moves = 0;
        std::size_t notifications = 0;
    };
    Stored stored() {
        auto read = [&](soci::session& session) {
            MatchRepository matches(session, database_->dialect());
            return Stored{matches.find(match_.id)->move_count, matches.moves(match_.id).size(),
                          NotificationRepository(session).newest(match_.players.back(), 100).size()};
        };
        return database_->with_session(read);
    }

    Match match_;
};

TEST_P(MoveStore, ARefusedMoveStoresNothingAndTheNextIsStoredInFull) {
    std::string first_notification = random_uuid();
    ASSERT_TRUE(advance(0, 1, first_notification));
    struct Refusal {
        const char* what;
        bool taken_move_number;
        bool taken_notification_id;
    };
    // Each breaks a later statement of the move than the one before, after the others have run.
    const Refusal refusals[] = {
        {"the move's number is taken", true, false},
        {"the notification's id is taken", false, true},
    };
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.what);
        Stored before = stored();
        long long count = match_.move_count;
        EXPECT_THROW(advance(count, refusal.taken_move_number ? 1 : count + 1,
                             refusal.taken_notification_id ? first_notification : random_uuid()),
                     soci::soci_error);
        Stored after_refusal = stored();
        EXPECT_EQ(after_refusal.move_count, before.move_count);
        EXPECT_EQ(after_refusal.moves, before.moves);
        EXPECT_EQ(after_refusal.notifications, before.notifications);

        ASSERT_TRUE(advance(count, count + 1, random_uuid()));
        Stored after_next = stored();
        EXPECT_EQ(after_next.move_count, before.move_count + 1);
        EXPECT_EQ(after_next.moves, before.moves + 1);
        EXPECT_EQ(after_next.notifications, before.notifications + 1);
    }
    // A stale count is refused without an error, and stores nothing either.
    Stored before = stored();
    EXPECT_FALSE(advance(match_.move_count - 1, match_.move_count + 1, random_uuid()));
    Stored after = stored();
    EXPECT_EQ(after.move_count, before.move_count);
    EXPECT_EQ(after.moves, before.moves);
}

TOLVANI_ON_EVERY_BACKEND(MoveStore);

}  // namespace
}  // namespace tolvani::testing
