/*
 * Plays the other people on a test server by sending real requests through a Backend and blocking
 * until each answer is in. Most helpers come down to call(), which turns a remote call into a JSON
 * object, and a step that fails ends the whole test program through qFatal, so callers need no
 * checks of their own. Match helpers pass the latest match from one move to the next, because its
 * move count goes out with the next move. A User has to be constructed, and so registered, before
 * its backend can take part.
 */
#include "test_users.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>
#include <limits>

#include "server_fixture.h"
#include "services/match_calls.h"
#include "test_accounts.h"

namespace test_users {

namespace {

// Shared by all users of the test program, so two with the same display name still get different
// usernames.
int next_user = 0;

void require(const CallResult& result, const QString& what) {
    if (!result.ok) {
        qFatal("%s failed: %s", qPrintable(what), qPrintable(result.error));
    }
}

// The list has to hold everyone who may be on turn. If nobody matches, qFatal ends the program, so
// no reference to a missing player is returned.
Backend& player_on_turn(const QList<Backend*>& players, const QJsonObject& match) {
    for (Backend* player : players) {
        if (player->user_id() == match.value("currentPlayer").toString()) {
            return *player;
        }
    }
    qFatal("nobody is on turn");
}

}  // namespace

// The backend is built from the device and the folder, so both are declared before it in the
// class: members are constructed in that order.
User::User(const QString& server_cfg, const QString& display_name)
    : _email(unique_email()), _backend(_device, server_cfg, _dir.path()) {
    // The second user of a run, shown as "Anna", registers as "anna_2".
    const QString username = QString("%1_%2").arg(display_name.toLower()).arg(++next_user);
    // An empty string means success here, unlike the CallResult of the other calls.
    const QString error = QCoro::waitFor(_backend.register_email(_email, test_accounts::PASSWORD, username));
    if (!error.isEmpty()) {
        qFatal("registration failed: %s", qPrintable(error));
    }
    require(QCoro::waitFor(_backend.update_account(std::nullopt, display_name)), "update_account");
}

QJsonObject call(Backend& backend, const QString& id, const QJsonObject& payload) {
    const CallResult result = QCoro::waitFor(backend.call_rpc(id, payload));
    require(result, id);
    // A successful answer without data becomes an empty object, so value() on it gives null
    // values.
    return result.data.value_or(QJsonValue()).toObject();
}

// The request in the opposite direction takes the place of accepting the first one.
void befriend(Backend& one, Backend& other) {
    send_request(one, other);
    send_request(other, one);
}

void send_request(Backend& from, Backend& to) {
    require(QCoro::waitFor(from.add_friend_by_id(to.user_id())), "add_friend_by_id");
}

// Posts straight to the server with the blocker's own token, so the blocker has to be signed in.
// It uses plain HTTP and does not fit a server that speaks TLS.
void block(Backend& blocker, int port, const QString& user_id) {
    QNetworkAccessManager network;
    QNetworkRequest request(QUrl(QString("http://127.0.0.1:%1/v1/friends/block").arg(port)));
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    request.setRawHeader("Authorization", "Bearer " + blocker.session()->token.toUtf8());
    const QJsonObject body{{"ids", QJsonArray{user_id}}};
    std::unique_ptr<QNetworkReply> reply(network.post(request, QJsonDocument(body).toJson()));
    // The spy may be set up after the post, since the reply finishes through the event loop, which
    // first runs in wait().
    QSignalSpy finished(reply.get(), &QNetworkReply::finished);
    if (!finished.wait() || reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200) {
        qFatal("blocking failed: %s", qPrintable(reply->errorString()));
    }
}

QString create_match(Backend& creator, const QStringList& opponents, const QString& game_id) {
    const QJsonObject match = call(
        creator, MatchCalls::CREATE_MATCH,
        {{MatchCalls::GAME_ID, game_id}, {MatchCalls::OPPONENTS, QJsonArray::fromStringList(opponents)}});
    return match.value("matchId").toString();
}

void cancel_match(Backend& player, const QString& match_id) {
    call(player, MatchCalls::CANCEL_MATCH, {{MatchCalls::MATCH_ID, match_id}});
}

// Takes the match as last answered, because the move count in it is sent as the expected one; an
// older copy would carry an outdated count.
QJsonObject move(Backend& player, const QJsonObject& match, const QJsonObject& what) {
    return call(player, MatchCalls::SUBMIT_MOVE,
                {{MatchCalls::MATCH_ID, match.value("matchId")},
                 {MatchCalls::EXPECTED_MOVE_COUNT, match.value("moveCount")},
                 {MatchCalls::MOVE, what}});
}

// Makes two moves, a roll that holds no die and a score. The keys of a QJsonObject are sorted, so
// the same dice and open categories give the same choice. The preview must not be empty, or
// first() has nothing to return.
QJsonObject play_turn(Backend& player, const QString& match_id) {
    QJsonObject match = call(player, MatchCalls::GET_MATCH, {{MatchCalls::MATCH_ID, match_id}});
    const QJsonArray no_holds{false, false, false, false, false};
    match = move(player, match, {{"type", "roll"}, {"hold", no_holds}});
    const QString category = match.value("view").toObject().value("preview").toObject().keys().first();
    return move(player, match, {{"type", "score"}, {"category", category}});
}

// Each turn rolls once and scores the first category the dice may still fill.
void play_moves(const QList<Backend*>& players, const QString& match_id, int moves) {
    QJsonObject match = call(*players.first(), MatchCalls::GET_MATCH, {{MatchCalls::MATCH_ID, match_id}});
    // A roll and a score count as one move each: three moves from a fresh turn are a roll, a score
    // and the next player's roll. The loop ends early when the match is no longer active.
    for (int played = 0; played < moves && match.value("status").toString() == "active"; ++played) {
        Backend& player = player_on_turn(players, match);
        const QJsonObject view = match.value("view").toObject();
        // Three rolls left mean that the turn has not begun, so it has to roll first. With fewer
        // left it scores, which also lets the helper take over a turn that was begun elsewhere.
        if (view.value("state").toObject().value("rollsLeft").toInt() == 3) {
            const QJsonArray no_holds{false, false, false, false, false};
            match = move(player, match, {{"type", "roll"}, {"hold", no_holds}});
        } else {
            const QString category = view.value("preview").toObject().keys().first();
            match = move(player, match, {{"type", "score"}, {"category", category}});
        }
    }
}

// Does not look at the match's status, so the caller may not ask for more rolls than the duel has
// left.
void roll_duel(const QList<Backend*>& players, const QString& match_id, int moves) {
    QJsonObject match = call(*players.first(), MatchCalls::GET_MATCH, {{MatchCalls::MATCH_ID, match_id}});
    for (int played = 0; played < moves; ++played) {
        match = move(player_on_turn(players, match), match, {{"type", "roll"}});
    }
}

void play_to_end(const QList<Backend*>& players, const QString& match_id) {
    // The largest int serves as no limit; the match's status ends the loop.
    play_moves(players, match_id, std::numeric_limits<int>::max());
}

void send_messages(Backend& from, const QString& to_user_id, const QStringList& texts) {
    // Joining gives the channel id that the messages need. They are sent one after the other, each
    // after the answer to the one before, so they keep the order of the list.
    const CallResult joined = QCoro::waitFor(from.join_direct_chat(to_user_id));
    require(joined, "join_direct_chat");
    for (const QString& text : texts) {
        require(QCoro::waitFor(from.send_chat_message(joined.channel_id, text)), "send_chat_message");
    }
}

}  // namespace test_users
