// Friends and leaderboards of Backend against a real tolvani-server.
#include <QJsonArray>
#include <QTest>

#include "log_capture.h"
#include "server_fixture.h"
#include "services/match_calls.h"
#include "signed_in_backend.h"
#include "test_device.h"
#include "test_users.h"

// Runs Backend's friend and leaderboard calls against one server that is started once and keeps
// its data from test to test. The tests stay apart by signing in new users; only _bob is shared,
// as the target of the friend requests by username. QCoro::waitFor runs each call to its end
// before the next begins, so a later call can rely on what an earlier one changed on the server.
// The leaderboard test depends on no other test playing solo matches, since it expects an exact
// rank.
class TestSocial : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void friends_in_every_state_sorted_by_name();
    void add_friend_by_username_data();
    void add_friend_by_username();
    void leaderboard_mine_outside_and_inside_the_top();

  private:
    // A user with a display name; the username orders nothing.
    std::unique_ptr<SignedInBackend> _named(const QString& display_name);

    // Members are destroyed in reverse order, so _bob goes before the device and the server that
    // his backend was built on. Keep him last.
    ServerFixture _server;
    TestDevice _device;
    std::unique_ptr<SignedInBackend> _bob;
};

namespace {

const QString LEADERBOARD = QStringLiteral("dice_solo");

QStringList names_of(const QList<FriendEntry>& friends) {
    QStringList names;
    for (const FriendEntry& entry : friends) {
        names.append(Backend::name_of(entry));
    }
    return names;
}

QList<int> states_of(const QList<FriendEntry>& friends) {
    QList<int> states;
    for (const FriendEntry& entry : friends) {
        states.append(entry.state);
    }
    return states;
}

// Ends the whole program on a failure, because QVERIFY cannot be used in a function that returns a
// value. It also keeps play_solo from looping on a match that no longer advances.
QJsonObject checked_call(Backend& backend, const QString& id, const QJsonObject& payload) {
    const CallResult result = QCoro::waitFor(backend.call_rpc(id, payload));
    if (!result.ok || !result.data) {
        qFatal("%s failed: %s", qPrintable(id), qPrintable(result.error));
    }
    return result.data->toObject();
}

// The category of the preview that gives the most points, or the fewest.
QString pick(const QJsonObject& preview, bool most) {
    QString chosen;
    for (auto it = preview.begin(); it != preview.end(); ++it) {
        // The comparison is strict, so a tie keeps the earlier key. With {"a": 5, "b": 12, "c":
        // 12} the most is "b": a is taken as the first, 12 > 5 replaces it, 12 > 12 does not. The
        // fewest is "a". An empty preview gives an empty string.
        const bool better = most ? it->toInt() > preview.value(chosen).toInt(-1)
                                 : it->toInt() < preview.value(chosen).toInt(1000);
        if (chosen.isEmpty() || better) {
            chosen = it.key();
        }
    }
    return chosen;
}

// Plays a solo dice match to its end, one roll per turn, each turn scoring the most points the dice
// give or the fewest. The result goes onto the solo leaderboard.
void play_solo(Backend& backend, bool most) {
    const QJsonObject create{{MatchCalls::GAME_ID, "dice"}, {MatchCalls::OPPONENTS, QJsonArray()}};
    QJsonObject match = checked_call(backend, MatchCalls::CREATE_MATCH, create);
    const QString match_id = match.value("matchId").toString();
    // Captures match by reference and replaces it with the server's answer, so each step sends the
    // move count of the state before it. Sending the count from the start of the match would be
    // out of date from the second step on.
    const auto move = [&](const QJsonObject& step) {
        const QJsonObject payload{{MatchCalls::MATCH_ID, match_id},
                                  {MatchCalls::EXPECTED_MOVE_COUNT, match.value("moveCount")},
                                  {MatchCalls::MOVE, step}};
        match = checked_call(backend, MatchCalls::SUBMIT_MOVE, payload);
    };
    while (match.value("status").toString() == "active") {
        move({{"type", "roll"}, {"hold", QJsonArray{false, false, false, false, false}}});
        // Has to be read after the roll: move() has just replaced match, and this preview belongs
        // to the new dice.
        const QJsonObject preview = match.value("view").toObject().value("preview").toObject();
        move({{"type", "score"}, {"category", pick(preview, most)}});
    }
}

}  // namespace

void TestSocial::initTestCase() {
    // QSKIP in initTestCase skips all tests of the class, not just this function.
    if (!ServerFixture::built()) {
        QSKIP("tolvani-server is not built");
    }
    QVERIFY(_server.start());
    _bob = std::make_unique<SignedInBackend>(_device, _server.config_path(), unique_username("bob"));
}

std::unique_ptr<SignedInBackend> TestSocial::_named(const QString& display_name) {
    auto user = std::make_unique<SignedInBackend>(_device, _server.config_path());
    if (!QCoro::waitFor((*user)->update_account(std::nullopt, display_name)).ok) {
        qFatal("could not name the user %s", qPrintable(display_name));
    }
    return user;
}

void TestSocial::friends_in_every_state_sorted_by_name() {
    SignedInBackend me(_device, _server.config_path());
    const CallResult none = QCoro::waitFor(me->list_friends());
    QVERIFY(none.ok);
    QVERIFY(none.friends.isEmpty());

    const auto anna = _named("Anna vorher");
    const auto anna2 = _named("anna2");
    const auto anna10 = _named("anna10");
    const auto bob = _named("Bob");
    // Who asks whom decides the state that this user sees: both ask for Anna, which makes them
    // mutual; only this user asks for anna2, an invite sent; only anna10 asks this user, an invite
    // received. Bob is blocked.
    QVERIFY(QCoro::waitFor(me->add_friend_by_id((*anna)->user_id())).ok);
    QVERIFY(QCoro::waitFor((*anna)->add_friend_by_id(me->user_id())).ok);
    QVERIFY(QCoro::waitFor(me->add_friend_by_id((*anna2)->user_id())).ok);
    QVERIFY(QCoro::waitFor((*anna10)->add_friend_by_id(me->user_id())).ok);
    test_users::block(*me, _server.port(), (*bob)->user_id());

    // Anna is cached under her old name; listing the friends renews it.
    const QString anna_id = (*anna)->user_id();
    const QStringList just_anna{anna_id};
    QCOMPARE(QCoro::waitFor(me->get_users(just_anna))[anna_id].display_name, QString("Anna vorher"));
    QVERIFY(QCoro::waitFor((*anna)->update_account(std::nullopt, QString("anna"))).ok);

    const CallResult listed = QCoro::waitFor(me->list_friends());
    QVERIFY(listed.ok);
    // Plain string order would give "Bob", "anna", "anna10", "anna2". The expected order ignores
    // case and compares the digits as numbers, so 2 comes before 10.
    QCOMPARE(names_of(listed.friends), QStringList({"anna", "anna2", "anna10", "Bob"}));
    QCOMPARE(states_of(listed.friends),
             QList<int>({Backend::FRIEND_MUTUAL, Backend::FRIEND_INVITE_SENT, Backend::FRIEND_INVITE_RECEIVED,
                         Backend::FRIEND_BLOCKED}));
    QCOMPARE(listed.friends[0].username, (*anna)->me()->username);
    const LogCapture log;
    // The new name has to come from the cache that list_friends renewed, without a request for the
    // user.
    QCOMPARE(QCoro::waitFor(me->get_users(just_anna))[anna_id].display_name, QString("anna"));
    QCOMPARE(log.count("sending GET /v1/users"), 0);
}

void TestSocial::add_friend_by_username_data() {
    QTest::addColumn<QString>("typed");     // "{bob}" and "{me}" stand for the usernames
    QTest::addColumn<QString>("expected");  // "": the request is sent
    QTest::newRow("spaces, capitals and @") << "  @{BOB}\t"
                                            << "";
    QTest::newRow("a second @ stays") << "@@{bob}"
                                      << "Niemanden mit dem Nutzernamen „@{bob}“ gefunden.";
    QTest::newRow("nobody has it") << " Niemand_x1 "
                                   << "Niemanden mit dem Nutzernamen „niemand_x1“ gefunden.";
    QTest::newRow("yourself") << " @{ME} "
                              << "Das bist du selbst.";
}

void TestSocial::add_friend_by_username() {
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    // A new user for each row, so the list of friends starts empty and an invite from an earlier
    // row cannot count.
    SignedInBackend me(_device, _server.config_path());
    const QString bob = (*_bob)->me()->username;
    const QString mine = me->me()->username;
    // The text is taken by value because replace() changes it in place. Matching is
    // case-sensitive, so {bob} and {BOB} stay two different marks.
    const auto fill = [&](QString text) {
        return text.replace("{bob}", bob).replace("{BOB}", bob.toUpper()).replace("{ME}", mine.toUpper());
    };
    const LogCapture log;

    const CallResult added = QCoro::waitFor(me->add_friend_by_username(fill(typed)));
    QCOMPARE(added.error, fill(expected));
    QCOMPARE(added.ok, expected.isEmpty());
    if (expected == "Das bist du selbst.") {
        // The own name is refused before anything is sent, whereas an unknown name is not checked
        // for this.
        QCOMPARE(log.count("sending POST /v1/friends"), 0);
    }
    const CallResult listed = QCoro::waitFor(me->list_friends());
    QCOMPARE(listed.friends.size(), added.ok ? 1 : 0);
    if (added.ok) {
        QCOMPARE(listed.friends[0].username, bob);
        QCOMPARE(listed.friends[0].state, Backend::FRIEND_INVITE_SENT);
    }
}

void TestSocial::leaderboard_mine_outside_and_inside_the_top() {
    SignedInBackend newcomer(_device, _server.config_path());
    const CallResult empty = QCoro::waitFor(newcomer->get_leaderboard(LEADERBOARD));
    QVERIFY(empty.ok);
    QVERIFY(!empty.mine);

    // Ten players who aim high fill the top ten; one who aims low comes after them.
    std::vector<std::unique_ptr<SignedInBackend>> strong;
    for (int i = 0; i < 10; ++i) {
        strong.push_back(std::make_unique<SignedInBackend>(_device, _server.config_path()));
        play_solo(**strong.back(), true);
    }
    SignedInBackend weak(_device, _server.config_path());
    play_solo(*weak, false);

    const CallResult outside = QCoro::waitFor(weak->get_leaderboard(LEADERBOARD));
    QVERIFY(outside.ok);
    QCOMPARE(outside.records.size(), 10);
    QVERIFY(outside.mine);
    QCOMPARE(outside.mine->owner_id, weak->user_id());
    // Eleven users have played but the list holds ten, so the user's own record has to come apart
    // from the list, with its true rank.
    QCOMPARE(outside.mine->rank, 11);
    QVERIFY(outside.mine->score < outside.records.last().score);
    for (const LeaderboardRecord& record : outside.records) {
        QVERIFY(record.owner_id != weak->user_id());
    }

    Backend& best = **strong.front();
    const CallResult inside = QCoro::waitFor(best.get_leaderboard(LEADERBOARD));
    QVERIFY(inside.mine);
    // Also guards the index below: ranks start at 1, so rank 3 is records.at(2), and a rank of 0
    // or 11 would lie outside the ten records.
    QVERIFY(inside.mine->rank >= 1 && inside.mine->rank <= 10);
    const LeaderboardRecord& listed = inside.records.at(inside.mine->rank - 1);
    QCOMPARE(listed.owner_id, best.user_id());
    QCOMPARE(listed.score, inside.mine->score);
    QVERIFY(inside.records.first().score >= inside.records.last().score);
}

QTEST_GUILESS_MAIN(TestSocial)
#include "test_social.moc"
