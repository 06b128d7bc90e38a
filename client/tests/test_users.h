#pragma once

#include <QJsonObject>
#include <QStringList>
#include <QTemporaryDir>

#include "services/backend.h"
#include "test_device.h"

// Other people on the same server, each with a Backend of their own, and what they do through
// the API: friendships, matches, moves and chat messages. Every step waits for its answer.
namespace test_users {

class User {
  public:
    // Registers a new account with that display name.
    User(const QString& server_cfg, const QString& display_name);

    Backend& backend() { return _backend; }
    QString id() const { return _backend.user_id(); }
    // Signs in with test_accounts::PASSWORD, e.g. for the app under test to act as this user.
    QString email() const { return _email; }

  private:
    QString _email;
    TestDevice _device;
    QTemporaryDir _dir;
    Backend _backend;
};

// The answer of a remote call, which must succeed.
QJsonObject call(Backend& backend, const QString& id, const QJsonObject& payload = {});
void befriend(Backend& one, Backend& other);
// A friend request from one user to another, left unanswered.
void send_request(Backend& from, Backend& to);
// The app blocks nobody; this blocks as another client of the service would, on the server at port.
void block(Backend& blocker, int port, const QString& user_id);
// The new match's id; the creator moves first.
QString create_match(Backend& creator, const QStringList& opponents, const QString& game_id = "dice");
void cancel_match(Backend& player, const QString& match_id);
// One move on the match as last answered; answers the match after it.
QJsonObject move(Backend& player, const QJsonObject& match, const QJsonObject& what);
// One roll and a score into the first category the dice may still fill, by the player on turn;
// answers the match after it.
QJsonObject play_turn(Backend& player, const QString& match_id);
// Plays rolls and scores in turn until the match is over, or for that many moves.
void play_to_end(const QList<Backend*>& players, const QString& match_id);
void play_moves(const QList<Backend*>& players, const QString& match_id, int moves);
// That many rolls of a duel, each by the player on turn.
void roll_duel(const QList<Backend*>& players, const QString& match_id, int moves);
void send_messages(Backend& from, const QString& to_user_id, const QStringList& texts);

}  // namespace test_users
