// The dice page in the real shell against a real tolvani-server: whole matches played through its
// widgets and keys, the other players moving through the API, and the rules of its turn flow.
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

#include "kit_support.h"
#include "platform/realtime_socket.h"
#include "scenes/games/dice/dice_game.h"
#include "scenes/games/dice/dice_history_page.h"
#include "scenes/games/dice/die_button.h"
#include "scenes/games/dice/sheet_row.h"
#include "scenes/main/app_shell.h"
#include "scenes/pages/new_match_page.h"
#include "server_fixture.h"
#include "services/match_calls.h"
#include "signed_in_app.h"
#include "test_users.h"
#include "ui/popup_menu.h"

using kit_support::tap;
using test_users::User;
using Holds = DiceGamePage::Holds;

namespace {

const QString STALE = "Die Partie ist inzwischen weitergegangen. Lade sie neu und versuche es noch einmal.";

Holds holds(const QString& marks) {
    Holds flags(DiceGamePage::DICE, false);
    for (int i = 0; i < marks.size() && i < flags.size(); ++i) {
        flags[i] = marks[i] == 'x';
    }
    return flags;
}

QJsonObject view(const QJsonObject& match) {
    return match.value("view").toObject();
}

// The hold flags that the server recorded for a roll of the running turn.
Holds recorded_holds(const QJsonObject& match, int roll) {
    const QJsonArray held = view(match)
                                .value("lastTurn")
                                .toObject()
                                .value("rolls")
                                .toArray()
                                .at(roll)
                                .toObject()
                                .value("held")
                                .toArray();
    Holds flags;
    for (const QJsonValue& flag : held) {
        flags.append(flag.toBool());
    }
    return flags;
}

}  // namespace

class TestDiceGame : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void init();
    void cleanup();
    void a_two_player_match_to_the_result();
    void a_solo_match_to_its_points();
    void the_rematch_preselects_the_others_in_match_order();
    void holds_across_the_rolls_of_a_turn();
    void selection_follows_the_turn();
    void a_stale_move_is_refused_data();
    void a_stale_move_is_refused();
    void a_load_meets_a_move();
    void notifications_that_load_data();
    void notifications_that_load();
    void a_roll_stays_on_screen_data();
    void a_roll_stays_on_screen();
    void keyboard_plays_a_turn();
    void history_and_cancel_from_the_header();

  private:
    AppShell* _shell() const { return _app->shell(); }
    Backend& _me() { return _app->backend(); }
    std::unique_ptr<User> _friend(const QString& name);
    // Opens the match as the home page does and waits for its first rendering.
    DiceGamePage* _open(const QString& match_id);
    QJsonObject _server_match(const QString& match_id);
    // Lets queued layouts run, so that what was just built has its place before it is tapped.
    static void _lay_out();
    static SheetRow* _row(DiceGamePage* page, const QString& key);
    static QString _first_selectable(DiceGamePage* page);
    // Rolls with the button and waits until the answer is rendered.
    void _roll(DiceGamePage* page);
    // Picks the row and taps it again, which scores it, and waits for the answer.
    void _score(DiceGamePage* page, const QString& key);
    void _wait_for_my_turn(DiceGamePage* page);
    // Waits until a load that was just started has been rendered.
    static void _wait_for_rendering(DiceGamePage* page, QWidget* before);
    QString _toast_text() const;

    ServerFixture _server;
    DiceGamePage::Clock _real_clock;
    std::unique_ptr<SignedInApp> _app;
};

void TestDiceGame::initTestCase() {
    if (!ServerFixture::built()) {
        QSKIP("tolvani-server is not built");
    }
    QVERIFY(_server.start());
    _real_clock = DiceGamePage::clock;
}

void TestDiceGame::init() {
    _app = std::make_unique<SignedInApp>(_server.config_path());
    // Other players' moves reach the page over the realtime connection.
    QVERIFY(_app->wait_for_socket());
}

void TestDiceGame::cleanup() {
    DiceGamePage::clock = _real_clock;
    _app.reset();
}

std::unique_ptr<User> TestDiceGame::_friend(const QString& name) {
    auto user = std::make_unique<User>(_server.config_path(), name);
    test_users::befriend(_me(), user->backend());
    return user;
}

DiceGamePage* TestDiceGame::_open(const QString& match_id) {
    _shell()->open_match(match_id, "dice");
    auto* page = qobject_cast<DiceGamePage*>(_shell()->stack().last());
    if (!page) {
        qFatal("the dice page did not open");
    }
    if (!QTest::qWaitFor([page] { return bool(page->_content); }, 10000)) {
        qFatal("the dice page did not render");
    }
    _lay_out();
    return page;
}

QJsonObject TestDiceGame::_server_match(const QString& match_id) {
    return test_users::call(_me(), MatchCalls::GET_MATCH, {{MatchCalls::MATCH_ID, match_id}});
}

void TestDiceGame::_lay_out() {
    for (int level = 0; level < 6; ++level) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
}

SheetRow* TestDiceGame::_row(DiceGamePage* page, const QString& key) {
    for (SheetRow* row : page->_content->findChildren<SheetRow*>()) {
        if (row->key() == key) {
            return row;
        }
    }
    qFatal("no row %s", qPrintable(key));
}

QString TestDiceGame::_first_selectable(DiceGamePage* page) {
    for (SheetRow* row : page->_content->findChildren<SheetRow*>()) {
        if (row->selectable()) {
            return row->key();
        }
    }
    return {};
}

void TestDiceGame::_roll(DiceGamePage* page) {
    const int before = page->_match.value("moveCount").toInt();
    _lay_out();
    tap(page->_roll_button);
    QVERIFY(page->_busy);
    QTRY_VERIFY(!page->_busy && page->_match.value("moveCount").toInt() > before);
    _lay_out();
}

// The row may lie below the visible part of the sheet; it is scrolled into view as a finger would.
void TestDiceGame::_score(DiceGamePage* page, const QString& key) {
    const int before = page->_match.value("moveCount").toInt();
    auto* area = page->findChild<QScrollArea*>();
    area->ensureWidgetVisible(_row(page, key));
    _lay_out();
    tap(_row(page, key));
    QCOMPARE(page->_selected, key);
    _lay_out();
    area->ensureWidgetVisible(_row(page, key));
    _lay_out();
    tap(_row(page, key));
    QTRY_VERIFY(!page->_busy && page->_match.value("moveCount").toInt() > before);
    _lay_out();
}

void TestDiceGame::_wait_for_my_turn(DiceGamePage* page) {
    QTRY_VERIFY_WITH_TIMEOUT(page->_my_turn() && !page->_rolled() && !page->_busy, 10000);
    _lay_out();
}

void TestDiceGame::_wait_for_rendering(DiceGamePage* page, QWidget* before) {
    QTRY_VERIFY(page->_content && page->_content != before);
    _lay_out();
}

QString TestDiceGame::_toast_text() const {
    return _shell()->findChild<QWidget*>("Toast")->findChild<QLabel*>()->text();
}

// Each sees the other's moves arrive: Anna moves through the API, and her score brings the user's
// turn to the open page.
void TestDiceGame::a_two_player_match_to_the_result() {
    const auto anna = _friend("Anna");
    const QString match_id = test_users::create_match(_me(), {anna->id()});
    DiceGamePage* page = _open(match_id);
    for (int round = 1; round <= DiceGamePage::ROUNDS; ++round) {
        _wait_for_my_turn(page);
        QCOMPARE(page->_info_line->text(),
                 round == DiceGamePage::ROUNDS
                     ? QString("Letzte Runde")
                     : QString("Noch %1 Runden").arg(DiceGamePage::ROUNDS - round + 1));
        _roll(page);
        _score(page, _first_selectable(page));
        QVERIFY(!page->_my_turn());
        QCOMPARE(page->_status_line->text(), "Anna ist dran");
        test_users::play_turn(anna->backend(), match_id);
    }
    QTRY_VERIFY_WITH_TIMEOUT(page->_match.value("status") == "finished", 10000);
    _lay_out();
    auto* card = page->_content->findChild<QWidget*>("ResultCard");
    QVERIFY(card);
    const QJsonObject scores = page->_match.value("result").toObject().value("scores").toObject();
    const int mine = scores.value(_me().user_id()).toInt();
    const int hers = scores.value(anna->id()).toInt();
    QCOMPARE(card->findChild<QLabel*>()->text(), mine >= hers ? "Gewonnen!" : "Platz 2 von 2");
    QVERIFY(!page->_tray->isVisible());

    auto* rematch = card->findChild<QPushButton*>("RematchButton");
    QCOMPARE(rematch->text(), "Revanche");
    tap(rematch);
    auto* next = qobject_cast<NewMatchPage*>(_shell()->stack().last());
    QVERIFY(next);
    QCOMPARE(next->game_id, "dice");
    QCOMPARE(next->preselected, QStringList{anna->id()});
}

void TestDiceGame::a_solo_match_to_its_points() {
    const QString match_id = test_users::create_match(_me(), {});
    DiceGamePage* page = _open(match_id);
    for (int round = 1; round <= DiceGamePage::ROUNDS; ++round) {
        _wait_for_my_turn(page);
        _roll(page);
        _score(page, _first_selectable(page));
    }
    QCOMPARE(page->_match.value("status"), "finished");
    auto* card = page->_content->findChild<QWidget*>("ResultCard");
    const int total =
        page->_match.value("result").toObject().value("scores").toObject().value(_me().user_id()).toInt();
    QCOMPARE(card->findChild<QLabel*>()->text(), QString("%1 Punkte").arg(total));
    auto* rematch = card->findChild<QPushButton*>("RematchButton");
    QCOMPARE(rematch->text(), "Nochmal spielen");
    tap(rematch);
    auto* next = qobject_cast<NewMatchPage*>(_shell()->stack().last());
    QVERIFY(next);
    QCOMPARE(next->preselected, QStringList());
}

void TestDiceGame::the_rematch_preselects_the_others_in_match_order() {
    const auto anna = _friend("Anna");
    const auto ben = _friend("Ben");
    test_users::befriend(anna->backend(), ben->backend());
    const QString match_id = test_users::create_match(anna->backend(), {_me().user_id(), ben->id()});
    test_users::play_to_end({&anna->backend(), &_me(), &ben->backend()}, match_id);
    DiceGamePage* page = _open(match_id);
    tap(page->_content->findChild<QPushButton*>("RematchButton"));
    auto* next = qobject_cast<NewMatchPage*>(_shell()->stack().last());
    QVERIFY(next);
    QCOMPARE(next->preselected, (QStringList{anna->id(), ben->id()}));
}

// Flags tapped before the first roll are never sent; holds stay for the third roll and go after
// scoring and when another player's record arrives.
void TestDiceGame::holds_across_the_rolls_of_a_turn() {
    const auto anna = _friend("Anna");
    const QString match_id = test_users::create_match(_me(), {anna->id()});
    DiceGamePage* page = _open(match_id);
    page->_held = holds("xxxxx");
    _roll(page);
    QCOMPARE(recorded_holds(page->_match, 0), holds("....."));
    QCOMPARE(page->_held, holds("xxxxx"));

    page->_held = holds(".....");
    tap(page->_dice[0]);
    tap(page->_dice[2]);
    QCOMPARE(page->_held, holds("x.x.."));
    QVERIFY(page->_dice[0]->held() && !page->_dice[1]->held());
    _roll(page);
    QCOMPARE(recorded_holds(page->_match, 1), holds("x.x.."));
    QCOMPARE(page->_held, holds("x.x.."));
    _roll(page);
    QCOMPARE(recorded_holds(page->_match, 2), holds("x.x.."));
    QVERIFY(!page->_roll_button->isVisible());
    QVERIFY(page->_dice[0]->held() && !page->_dice[0]->isEnabled());

    _score(page, _first_selectable(page));
    QCOMPARE(page->_held, holds("....."));

    // Anna rolls, which tells nobody; the page finds it at its next load.
    page->_held = holds("xx...");
    const QJsonObject match = _server_match(match_id);
    test_users::call(
        anna->backend(), MatchCalls::SUBMIT_MOVE,
        {{MatchCalls::MATCH_ID, match_id},
         {MatchCalls::EXPECTED_MOVE_COUNT, match.value("moveCount")},
         {MatchCalls::MOVE,
          QJsonObject{{"type", "roll"}, {"hold", QJsonArray{false, false, false, false, false}}}}});
    QWidget* before = page->_content;
    page->on_shown();
    _wait_for_rendering(page, before);
    QCOMPARE(page->_held, holds("....."));
    QCOMPARE(page->_status_line->text(), "Anna würfelt …");
}

void TestDiceGame::selection_follows_the_turn() {
    const QString match_id = test_users::create_match(_me(), {});
    DiceGamePage* page = _open(match_id);
    _roll(page);
    tap(_row(page, "chance"));
    QCOMPARE(page->_selected, "chance");
    QCOMPARE(page->_info_line->text(), "Zeile nochmal antippen zum Eintragen");
    tap(_row(page, "ones"));
    QCOMPARE(page->_selected, "ones");
    QVERIFY(_row(page, "ones")->selected() && !_row(page, "chance")->selected());

    tap(page->_roll_button);
    QVERIFY(page->_selected.isEmpty());
    QTRY_VERIFY(!page->_busy);
    _lay_out();

    _score(page, "chance");
    QVERIFY(page->_selected.isEmpty());
    QVERIFY(view(page->_match)
                .value("state")
                .toObject()
                .value("sheets")
                .toObject()
                .value(_me().user_id())
                .toObject()
                .contains("chance"));
}

void TestDiceGame::a_stale_move_is_refused_data() {
    QTest::addColumn<bool>("scoring");
    QTest::newRow("roll") << false;
    QTest::newRow("score") << true;
}

// Another device of the user rolls behind the page's back: the page's move is refused with the
// server's text, the reload finds the turn still running, and holds and selection survive.
void TestDiceGame::a_stale_move_is_refused() {
    QFETCH(bool, scoring);
    const QString match_id = test_users::create_match(_me(), {});
    DiceGamePage* page = _open(match_id);
    _roll(page);
    tap(page->_dice[0]);
    tap(page->_dice[1]);
    tap(_row(page, "chance"));
    const QJsonObject match = _server_match(match_id);
    test_users::call(
        _me(), MatchCalls::SUBMIT_MOVE,
        {{MatchCalls::MATCH_ID, match_id},
         {MatchCalls::EXPECTED_MOVE_COUNT, match.value("moveCount")},
         {MatchCalls::MOVE,
          QJsonObject{{"type", "roll"}, {"hold", QJsonArray{true, true, false, false, false}}}}});

    tap(scoring ? static_cast<QWidget*>(_row(page, "chance")) : page->_roll_button);
    QVERIFY(page->_busy);
    // What the move showed while under way; the reload replaces it.
    QWidget* before = page->_content;
    QTRY_COMPARE(_toast_text(), STALE);
    _wait_for_rendering(page, before);
    QCOMPARE(page->_match.value("moveCount").toInt(), match.value("moveCount").toInt() + 1);
    QCOMPARE(page->_held, holds("xx..."));
    QCOMPARE(page->_selected, scoring ? QString("chance") : QString());

    // A reload that finds the same move count, as after the history page, keeps both.
    page->_selected = "chance";
    before = page->_content;
    page->on_shown();
    _wait_for_rendering(page, before);
    QCOMPARE(page->_held, holds("xx..."));
    QCOMPARE(page->_selected, "chance");
}

// Triggers during a move load nothing, and a load started just before a move never overwrites the
// move's answer.
void TestDiceGame::a_load_meets_a_move() {
    const auto anna = _friend("Anna");
    const QString match_id = test_users::create_match(_me(), {anna->id()});
    DiceGamePage* page = _open(match_id);
    page->_load();
    _lay_out();
    tap(page->_roll_button);
    const int load_id = page->_load_id;
    page->on_shown();
    page->on_notification(
        {.code = Backend::NOTIFY_YOUR_TURN, .content = QString(R"({"matchId":"%1"})").arg(match_id)});
    QCOMPARE(page->_load_id, load_id);
    QTRY_VERIFY(!page->_busy);
    QCOMPARE(page->_match.value("moveCount").toInt(), 1);
    // A load now answers after the earlier one, whose answer can no longer show.
    QWidget* before = page->_content;
    page->on_shown();
    _wait_for_rendering(page, before);
    QCOMPARE(page->_match.value("moveCount").toInt(), 1);
    QVERIFY(page->_rolled());
}

void TestDiceGame::notifications_that_load_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("content");
    QTest::addColumn<bool>("loads");

    QTest::newRow("your turn, this match") << int(Backend::NOTIFY_YOUR_TURN) << R"({"matchId":"%1"})" << true;
    QTest::newRow("game over, this match") << int(Backend::NOTIFY_GAME_OVER) << R"({"matchId":"%1"})" << true;
    QTest::newRow("your turn, another match")
        << int(Backend::NOTIFY_YOUR_TURN) << R"({"matchId":"x%1"})" << false;
    QTest::newRow("empty content") << int(Backend::NOTIFY_YOUR_TURN) << "" << false;
    QTest::newRow("not JSON") << int(Backend::NOTIFY_GAME_OVER) << "%1" << false;
    QTest::newRow("a list") << int(Backend::NOTIFY_GAME_OVER) << R"(["%1"])" << false;
    QTest::newRow("invite, this match") << int(Backend::NOTIFY_INVITE) << R"({"matchId":"%1"})" << false;
    QTest::newRow("reminder, this match")
        << int(Backend::NOTIFY_TURN_REMINDER) << R"({"matchId":"%1"})" << false;
}

void TestDiceGame::notifications_that_load() {
    QFETCH(int, code);
    QFETCH(QString, content);
    QFETCH(bool, loads);
    const QString match_id = test_users::create_match(_me(), {});
    DiceGamePage* page = _open(match_id);
    const int before = page->_load_id;
    page->on_notification(
        {.code = code, .content = content.contains("%1") ? content.arg(match_id) : content});
    QCOMPARE(page->_load_id, before + (loads ? 1 : 0));
}

void TestDiceGame::a_roll_stays_on_screen_data() {
    QTest::addColumn<double>("answer_after");
    QTest::addColumn<int>("rest_ms");
    QTest::newRow("answered after 0.1 s") << 0.1 << 400;
    QTest::newRow("answered after 2 s") << 2.0 << 0;
}

// The page's clock says how long the server took; the rest of the half second is a timer of its own.
void TestDiceGame::a_roll_stays_on_screen() {
    QFETCH(double, answer_after);
    QFETCH(int, rest_ms);
    const QString match_id = test_users::create_match(_me(), {});
    DiceGamePage* page = _open(match_id);
    int readings = 0;
    DiceGamePage::clock = [&readings, answer_after] {
        return readings++ == 0 ? 100.0 : 100.0 + answer_after;
    };

    tap(page->_roll_button);
    QVERIFY(page->_rolling);
    if (rest_ms > 0) {
        QTRY_VERIFY(page->_roll_wait);
        QCOMPARE(page->_roll_wait->interval(), rest_ms);
        QVERIFY(page->_rolling);
        QCOMPARE(page->_match.value("moveCount").toInt(), 0);
        // Still tumbling while it waits.
        const double tilt = page->_dice[0]->tilt();
        QTRY_VERIFY(page->_dice[0]->tilt() != tilt);
        QTRY_VERIFY(!page->_rolling);
    } else {
        QTRY_COMPARE(page->_match.value("moveCount").toInt(), 1);
        QVERIFY(!page->_rolling);
        QVERIFY(!page->_roll_wait);
    }
    QTRY_COMPARE(page->_match.value("moveCount").toInt(), 1);
    for (DieButton* die : page->_dice) {
        QCOMPARE(die->tilt(), 0.0);
    }
    QCOMPARE(readings, 2);
}

void TestDiceGame::keyboard_plays_a_turn() {
    const QString match_id = test_users::create_match(_me(), {});
    DiceGamePage* page = _open(match_id);
    QTest::keyClick(page, Qt::Key_1);
    QCOMPARE(page->_held, holds("....."));
    QTest::keyClick(page, Qt::Key_R);
    QVERIFY(page->_busy);
    QTRY_VERIFY(!page->_busy);
    QTest::keyClick(page, Qt::Key_1);
    QTest::keyClick(page, Qt::Key_3);
    QCOMPARE(page->_held, holds("x.x.."));
    QVERIFY(page->_dice[2]->held());
    QTest::keyClick(page, Qt::Key_Space);
    QTRY_VERIFY(!page->_busy);
    QCOMPARE(recorded_holds(page->_match, 1), holds("x.x.."));

    QTest::keyClick(page, Qt::Key_Down);
    QCOMPARE(page->_selected, "ones");
    QTest::keyClick(page, Qt::Key_Down);
    QCOMPARE(page->_selected, "twos");
    QTest::keyClick(page, Qt::Key_Up);
    QTest::keyClick(page, Qt::Key_Up);
    QCOMPARE(page->_selected, "ones");
    QTest::keyClick(page, Qt::Key_Return);
    QTRY_VERIFY(!page->_busy && page->_selected.isEmpty());
    QVERIFY(view(page->_match)
                .value("state")
                .toObject()
                .value("sheets")
                .toObject()
                .value(_me().user_id())
                .toObject()
                .contains("ones"));
    QCOMPARE(view(page->_match).value("state").toObject().value("round").toInt(), 2);
}

void TestDiceGame::history_and_cancel_from_the_header() {
    const auto anna = _friend("Anna");
    const QString match_id = test_users::create_match(_me(), {anna->id()});
    DiceGamePage* page = _open(match_id);
    tap(page->findChildren<QAbstractButton*>().at(1));  // back, history, menu
    auto* history = qobject_cast<DiceHistoryPage*>(_shell()->stack().last());
    QVERIFY(history);
    QCOMPARE(history->match_id, match_id);
    QWidget* before = page->_content;
    _shell()->pop();
    _wait_for_rendering(page, before);

    tap(page->_menu_button);
    auto entries = [this] {
        return _app->window().findChild<PopupMenu*>()->panel()->findChildren<QPushButton*>();
    };
    QCOMPARE(entries().size(), 2);
    QCOMPARE(entries()[0]->text(), "Verlauf");
    tap(entries()[1]);
    _lay_out();
    QTRY_VERIFY(_app->window().findChild<PopupMenu*>());
    tap(entries()[0]);  // "Ja, Partie beenden"
    QTRY_COMPARE(page->_match.value("status"), "cancelled");
    _lay_out();
    QCOMPARE(_toast_text(), "Partie beendet. Deine Mitspieler wurden informiert.");
    QVERIFY(!page->_menu_button->isVisible());
    QVERIFY(!page->_tray->isVisible());
    QList<QLabel*> labels = page->_content->findChildren<QLabel*>();
    QVERIFY(std::any_of(labels.begin(), labels.end(),
                        [](QLabel* label) { return label->text() == "Du hast die Partie abgebrochen."; }));
}

QTEST_MAIN(TestDiceGame)
#include "test_dice_game.moc"
