// Matches among friends: turns, notifications, results, cancellation, account deletion and chats.
#include <gtest/gtest.h>

#include <algorithm>

#include "match/games/dice/dice_rules.h"
#include "match/match_service.h"
#include "support/match_client.h"
#include "support/social_setup.h"
#include "testing/socket_client.h"

namespace tolvani::testing {
namespace {

namespace bj = boost::json;

// Plays dice matches between Anna and Ben through the server's calls and checks what each player
// then sees, is told and keeps. The tests start a match with started() and hand the returned view
// from call to call, since a move is made against the state in hand. play_turn() picks whoever is
// on turn, makes a roll and a score, and compares both answers with the stored match.
// Notifications and leftover rows are read from the server's own data, so effects on the other
// player show up as well.
class FriendsMatch : public TwoFriendsTest {
  protected:
    Server& server() { return server_->server(); }

    // EXPECT and not ASSERT, because a fatal assertion returns void and can't stand in a function
    // that returns a value. If creation fails, the test goes on with whatever data the refusal
    // carried.
    bj::value started() {
        RpcResult created = anna_->create({ben_->id()});
        EXPECT_TRUE(created.ok()) << created.message;
        return created.data;
    }

    // The answer to a move is made from the state in hand; it must show what was stored.
    static void expect_as_stored(const MatchClient& mover, const RpcResult& moved) {
        // Stops before the match id is read from a refused answer. It leaves this helper alone:
        // play_turn() and the test carry on after the failure.
        ASSERT_TRUE(moved.ok()) << moved.message;
        EXPECT_EQ(moved.data, mover.get(match_id_of(moved.data)).data);
    }

    // The player on turn rolls once and scores the first open category.
    bj::value play_turn(const bj::value& view) {
        // The view must come from a match still running. Anyone on turn who isn't Anna is taken to
        // be Ben, so this works for these two players and no third.
        const MatchClient& mover = text(view.at("currentPlayer")) == anna_->id() ? *anna_ : *ben_;
        RpcResult rolled = mover.roll(view);
        expect_as_stored(mover, rolled);
        // The preview's keys are the categories still open, so each turn fills another one and the
        // loops below reach the end of the match. The reference points into rolled.data, which has
        // to outlive it.
        const bj::object& preview = rolled.data.at("view").at("preview").as_object();
        RpcResult scored = mover.score(rolled.data, std::string(preview.begin()->key()));
        expect_as_stored(mover, scored);
        return scored.data;
    }
};

// Follows one match from invitation to history. Each player has 13 rounds of one roll and one
// score, which gives 26 turns and 52 moves.
TEST_P(FriendsMatch, PlayersTakeTurnsToAResultAndAreTold) {
    bj::value view = started();
    // Seats follow the invitation: the creator first, then the opponents. The first turn is Anna's
    // for the same reason.
    EXPECT_EQ(view.at("players"), bj::array({bj::value(anna_->id()), bj::value(ben_->id())}));
    EXPECT_EQ(notification_codes(server(), ben_->id()), std::vector<int>{1});
    EXPECT_EQ(bj::parse(notifications_of(server(), ben_->id()).front().content),
              bj::object({{"matchId", view.at("matchId")}}));
    // The creator has the answer to her own call and gets no notification.
    EXPECT_TRUE(notification_codes(server(), anna_->id()).empty());

    // Ben holds a current view, so the refusal is about the turn and not about a stale move count,
    // which would give 10.
    RpcResult out_of_turn = ben_->roll(view);
    EXPECT_EQ(out_of_turn.code, 9);

    view = play_turn(view);
    EXPECT_EQ(text(view.at("currentPlayer")), ben_->id());
    EXPECT_EQ(view.at("isMyTurn"), false);
    // A round ends when both have played, so after Anna's turn alone it is still the first.
    EXPECT_EQ(view.at("view").at("state").at("round"), 1);
    // Newest first: "your turn" (2) stands before the invitation (1). The front() checks further
    // down rely on this order.
    EXPECT_EQ(notification_codes(server(), ben_->id()), (std::vector<int>{2, 1}));
    // isMyTurn depends on who asks. The same match says false in Anna's answer and true in Ben's.
    EXPECT_EQ(ben_->get(match_id_of(view)).data.at("isMyTurn"), true);

    // Starts at 1 because Anna's first turn is already played; 25 more make 26.
    for (int turn = 1; turn < 2 * dice::kRounds; ++turn) {
        view = play_turn(view);
    }
    EXPECT_EQ(view.at("status"), "finished");
    EXPECT_EQ(view.at("moveCount"), 4 * dice::kRounds);
    const bj::object& scores = view.at("result").at("scores").as_object();
    const bj::array& ranking = view.at("result").at("ranking").as_array();
    ASSERT_EQ(ranking.size(), 2u);
    // Not strictly greater, since both may end with the same total.
    EXPECT_GE(scores.at(text(ranking[0])).to_number<int>(), scores.at(text(ranking[1])).to_number<int>());
    for (const std::string& player : {anna_->id(), ben_->id()}) {
        EXPECT_EQ(scores.at(player), view.at("view").at("totals").at(player).at("total"));
    }
    // Ben made the last move: Anna is told, Ben sees the answer.
    EXPECT_EQ(notification_codes(server(), anna_->id()).front(), 3);
    EXPECT_EQ(notification_codes(server(), ben_->id()).front(), 2);
    // A match with an opponent leaves the solo leaderboard alone, whatever the score.
    EXPECT_FALSE(best_score(server(), "dice_solo", anna_->id()));

    RpcResult history = anna_->call("get_match_history", {{"matchId", view.at("matchId")}});
    const bj::array& turns = history.data.at("history").at("turns").as_array();
    // Two players times 13 rounds, in the order played: even indexes are Anna's turns, odd ones
    // Ben's, and index 25 is Ben's in round 13.
    ASSERT_EQ(turns.size(), 26u);
    EXPECT_EQ(text(turns[0].at("player")), anna_->id());
    EXPECT_EQ(text(turns[1].at("player")), ben_->id());
    EXPECT_EQ(turns[25].at("round"), 13);
}

TEST_P(FriendsMatch, NotificationsReachConnectedPlayersOnceTheMoveHasCommitted) {
    // Connected before the match exists, so that the invitation itself arrives over the socket.
    SocketClient ben_socket(server_->port(), ben_->user().token);
    bj::value view = started();
    auto notification_with_code = [](int code) {
        return [code](const bj::object& envelope) {
            // The type is tested first: envelopes of another type need not have a "notification"
            // key, and at() throws on a missing one.
            return text(envelope.at("type")) == "notification" &&
                   envelope.at("notification").at("code").to_number<int>() == code;
        };
    };
    ASSERT_TRUE(ben_socket.take(notification_with_code(1)));
    play_turn(view);
    std::optional<bj::object> your_turn = ben_socket.take(notification_with_code(2));
    ASSERT_TRUE(your_turn);
    EXPECT_EQ(bj::parse(your_turn->at("notification").at("content").as_string()),
              bj::object({{"matchId", view.at("matchId")}}));
}

TEST_P(FriendsMatch, OnlyMutualFriendsCanBeInvited) {
    // A request that was sent but not answered is not yet a friendship, so this player is refused
    // like the stranger.
    MatchClient asked(*server_, server_->sign_up());
    request_friendship(server(), anna_->id(), asked.id());
    MatchClient stranger(*server_, server_->sign_up());

    EXPECT_EQ(anna_->create({asked.id()}).code, 7);
    EXPECT_EQ(anna_->create({stranger.id()}).code, 7);
    // One unknown player refuses the whole invitation, although Ben alone would be accepted.
    EXPECT_EQ(anna_->create({ben_->id(), "no-such-user"}).code, 7);
    EXPECT_EQ(anna_->create({ben_->id(), ben_->id()}).code, 3);
    // Four opponents are too many, and that is found before friendship is looked at: the answer is
    // 3, not the 7 that two of these players would cause.
    EXPECT_EQ(anna_->create({ben_->id(), asked.id(), stranger.id(), "fourth"}).code, 3);
    // The refusals left nothing behind, neither a match for Anna nor a notification for Ben, who
    // was named in three of the calls.
    EXPECT_TRUE(anna_->call("list_matches").object().at("matches").as_array().empty());
    EXPECT_TRUE(notification_codes(server(), ben_->id()).empty());
}

TEST_P(FriendsMatch, ActiveMatchesPerPlayerAreCapped) {
    auto fill = [&](soci::session& session) {
        // Bob's account as a flood of invitations leaves it.
        for (int i = 0; i < MatchService::kMaxActiveMatches; ++i) {
            std::string id = "flood-" + std::to_string(i);
            session
                << "INSERT INTO matches (id, game_id, status, players, current_player, move_count, state, "
                   "created_at, updated_at) VALUES (:id, 'dice', 'active', '[]', NULL, 0, '{}', 1, 1)",
                soci::use(id);
            session << "INSERT INTO match_players (user_id, match_id, seat) VALUES (:user_id, :match_id, 1)",
                soci::use(ben_->id()), soci::use(id);
        }
    };
    server().database().with_transaction(fill);
    // Anna has no match yet. Ben's count alone refuses the invitation, and the message speaks of a
    // fellow player without giving a name.
    RpcResult refused = anna_->create({ben_->id()});
    EXPECT_EQ(refused.code, 8);
    EXPECT_EQ(refused.message,
              "Ein Mitspieler hat schon zu viele laufende Spiele. Versuche es später noch einmal.");
    // A solo match counts towards the cap too, and here the message names the caller's own limit
    // of 300.
    RpcResult own = ben_->create({});
    EXPECT_EQ(own.code, 8);
    EXPECT_EQ(own.message, "Du hast schon 300 laufende Spiele. Beende zuerst eines davon.");
    EXPECT_TRUE(anna_->create({}).ok()) << "anna's own count is hers";
}

TEST_P(FriendsMatch, CancellingTellsTheOthers) {
    bj::value view = started();
    // It is Anna's turn, so this also shows that a player may cancel out of turn.
    RpcResult cancelled = ben_->cancel(match_id_of(view));
    ASSERT_TRUE(cancelled.ok()) << cancelled.message;
    EXPECT_EQ(cancelled.data.at("cancel"), bj::object({{"by", ben_->id()}, {"reason", "abandoned"}}));
    EXPECT_EQ(cancelled.data.at("currentPlayer"), nullptr);
    // The other player is told of the end (3). Ben, who cancelled, keeps just his invitation.
    EXPECT_EQ(notification_codes(server(), anna_->id()), std::vector<int>{3});
    EXPECT_EQ(notification_codes(server(), ben_->id()), std::vector<int>{1});

    // Cancelled matches are listed with the finished ones; a null result and a filled "cancel"
    // tell them apart.
    RpcResult finished = anna_->call("list_finished_matches");
    const bj::value& summary = finished.data.at("matches").at(0);
    EXPECT_EQ(summary.at("status"), "cancelled");
    EXPECT_EQ(summary.at("result"), nullptr);
    EXPECT_EQ(summary.at("cancel").at("reason"), "abandoned");
}

TEST_P(FriendsMatch, DeletingAnAccountCancelsSharedMatchesAndKeepsFinishedOnes) {
    bj::value finished = started();
    for (int turn = 0; turn < 2 * dice::kRounds; ++turn) {
        finished = play_turn(finished);
    }
    // Anna has played her turn, so Ben is on turn when her account goes, and his later roll can't
    // fail for being out of turn.
    bj::value running = play_turn(started());
    std::string solo = match_id_of(anna_->create({}).data);
    // Gives the deletion a push token to remove; without it the count of leftovers would prove
    // nothing for that table.
    ASSERT_TRUE(anna_->call("register_push_token", {{"token", "anna-device"}}).ok());

    RpcResult deleted = anna_->call("delete_account");
    ASSERT_TRUE(deleted.ok()) << deleted.message;
    // Her session ended with the account, so the old token no longer signs her in.
    EXPECT_EQ(anna_->call("list_matches").code, 16);

    RpcResult cancelled = ben_->get(match_id_of(running));
    EXPECT_EQ(cancelled.data.at("status"), "cancelled");
    EXPECT_EQ(cancelled.data.at("cancel"), bj::object({{"by", anna_->id()}, {"reason", "account_deleted"}}));
    EXPECT_EQ(notification_codes(server(), ben_->id()).front(), 3);
    // The node still holds the match as of Ben's turn; the database knows better.
    EXPECT_EQ(ben_->roll(running).code, 9);
    EXPECT_EQ(ben_->get(match_id_of(running)).data, cancelled.data);

    RpcResult kept = ben_->get(match_id_of(finished));
    EXPECT_EQ(kept.data.at("status"), "finished");
    EXPECT_EQ(text(kept.data.at("players").at(0)), anna_->id());
    // The match played to its end and the one cancelled by the deletion.
    EXPECT_EQ(ben_->call("list_finished_matches").data.at("matches").as_array().size(), 2u);

    MatchClient other(*server_, server_->sign_up());
    // A stranger gets 5 for an existing match as well, so this alone doesn't prove the solo match
    // is gone. The row count below does.
    EXPECT_EQ(other.get(solo).code, 5);
    auto leftovers = [&](soci::session& session) {
        long long rows = 0;
        // Counts can't be negative, so a sum of 0 means that all four are 0. The values are bound
        // by position: the solo id first, then Anna's id four times.
        session << "SELECT (SELECT COUNT(*) FROM matches WHERE id = :solo) + "
                   "(SELECT COUNT(*) FROM push_tokens WHERE user_id = :a) + "
                   "(SELECT COUNT(*) FROM friendships WHERE user_id = :b OR friend_id = :c) + "
                   "(SELECT COUNT(*) FROM sessions WHERE user_id = :d)",
            soci::use(solo), soci::use(anna_->id()), soci::use(anna_->id()), soci::use(anna_->id()),
            soci::use(anna_->id()), soci::into(rows);
        return rows;
    };
    EXPECT_EQ(server().database().with_session(leftovers), 0);
}

TEST_P(FriendsMatch, ChatsShowUnreadMessagesUntilRead) {
    std::string channel = write_chat(server(), ben_->id(), anna_->id(), "Hallo");
    write_chat(server(), ben_->id(), anna_->id(), "Noch eine Runde?");
    write_chat(server(), anna_->id(), ben_->id(), "Gern");

    RpcResult chats = anna_->call("list_chats");
    ASSERT_TRUE(chats.ok()) << chats.message;
    // Messages in both directions share one channel and so make one chat.
    ASSERT_EQ(chats.data.at("chats").as_array().size(), 1u);
    const bj::value& chat = chats.data.at("chats").at(0);
    EXPECT_EQ(text(chat.at("channelId")), channel) << "so that a client can read the listed chat";
    EXPECT_EQ(text(chat.at("userId")), ben_->id());
    // Ben's two messages. Anna's own "Gern" is the last message but not unread for her.
    EXPECT_EQ(chat.at("unread"), 2);
    EXPECT_EQ(chat.at("lastMessage").at("text"), "Gern");
    EXPECT_EQ(text(chat.at("lastMessage").at("senderId")), anna_->id());
    // A lower bound that rules out a missing or zero time. It doesn't fix the unit, as
    // milliseconds would pass too.
    EXPECT_GT(chat.at("lastMessage").at("createTime").to_number<std::int64_t>(), 1'600'000'000);

    ASSERT_TRUE(anna_->call("mark_chat_read", {{"channelId", channel}}).ok());
    EXPECT_EQ(anna_->call("list_chats").data.at("chats").at(0).at("unread"), 0);
    // Reading is kept per player: Anna's mark leaves "Gern" unread for Ben.
    EXPECT_EQ(ben_->call("list_chats").data.at("chats").at(0).at("unread"), 1);

    MatchClient stranger(*server_, server_->sign_up());
    EXPECT_EQ(stranger.call("mark_chat_read", {{"channelId", channel}}).code, 7);
    EXPECT_EQ(stranger.call("mark_chat_read", {{"channelId", 12}}).code, 3);
    EXPECT_TRUE(stranger.call("list_chats").data.at("chats").as_array().empty());
}

// Gives the TEST_P bodies their backends; without an instantiation none of them would run.
TOLVANI_ON_EVERY_BACKEND(FriendsMatch);

}  // namespace
}  // namespace tolvani::testing
