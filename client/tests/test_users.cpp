#include "test_users.h"

#include <QJsonArray>
#include <QTest>

#include "server_fixture.h"
#include "services/match_calls.h"
#include "test_accounts.h"

namespace test_users {

namespace {

int next_user = 0;

void require(const CallResult& result, const QString& what) {
    if (!result.ok) {
        qFatal("%s failed: %s", qPrintable(what), qPrintable(result.error));
    }
}

Backend& player_on_turn(const QList<Backend*>& players, const QJsonObject& match) {
    for (Backend* player : players) {
        if (player->user_id() == match.value("currentPlayer").toString()) {
            return *player;
        }
    }
    qFatal("nobody is on turn");
}

QJsonObject move(Backend& player, const QJsonObject& match, const QJsonObject& what) {
    return call(player, MatchCalls::SUBMIT_MOVE,
                {{MatchCalls::MATCH_ID, match.value("matchId")},
                 {MatchCalls::EXPECTED_MOVE_COUNT, match.value("moveCount")},
                 {MatchCalls::MOVE, what}});
}

}  // namespace

User::User(const QString& server_cfg, const QString& display_name)
    : _backend(_device, server_cfg, _dir.path()) {
    const QString username = QString("%1_%2").arg(display_name.toLower()).arg(++next_user);
    const QString error =
        QCoro::waitFor(_backend.register_email(unique_email(), test_accounts::PASSWORD, username));
    if (!error.isEmpty()) {
        qFatal("registration failed: %s", qPrintable(error));
    }
    require(QCoro::waitFor(_backend.update_account(std::nullopt, display_name)), "update_account");
}

QJsonObject call(Backend& backend, const QString& id, const QJsonObject& payload) {
    const CallResult result = QCoro::waitFor(backend.call_rpc(id, payload));
    require(result, id);
    return result.data.value_or(QJsonValue()).toObject();
}

void befriend(Backend& one, Backend& other) {
    require(QCoro::waitFor(one.add_friend_by_id(other.user_id())), "add_friend_by_id");
    require(QCoro::waitFor(other.add_friend_by_id(one.user_id())), "add_friend_by_id");
}

QString create_match(Backend& creator, const QStringList& opponents) {
    const QJsonObject match =
        call(creator, MatchCalls::CREATE_MATCH,
             {{MatchCalls::GAME_ID, "dice"}, {MatchCalls::OPPONENTS, QJsonArray::fromStringList(opponents)}});
    return match.value("matchId").toString();
}

void cancel_match(Backend& player, const QString& match_id) {
    call(player, MatchCalls::CANCEL_MATCH, {{MatchCalls::MATCH_ID, match_id}});
}

QJsonObject play_turn(Backend& player, const QString& match_id) {
    QJsonObject match = call(player, MatchCalls::GET_MATCH, {{MatchCalls::MATCH_ID, match_id}});
    const QJsonArray no_holds{false, false, false, false, false};
    match = move(player, match, {{"type", "roll"}, {"hold", no_holds}});
    const QString category = match.value("view").toObject().value("preview").toObject().keys().first();
    return move(player, match, {{"type", "score"}, {"category", category}});
}

void play_to_end(const QList<Backend*>& players, const QString& match_id) {
    QJsonObject match = call(*players.first(), MatchCalls::GET_MATCH, {{MatchCalls::MATCH_ID, match_id}});
    while (match.value("status").toString() == "active") {
        match = play_turn(player_on_turn(players, match), match_id);
    }
}

void send_messages(Backend& from, const QString& to_user_id, const QStringList& texts) {
    const CallResult joined = QCoro::waitFor(from.join_direct_chat(to_user_id));
    require(joined, "join_direct_chat");
    for (const QString& text : texts) {
        require(QCoro::waitFor(from.send_chat_message(joined.channel_id, text)), "send_chat_message");
    }
}

}  // namespace test_users
