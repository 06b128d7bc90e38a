// The dice page in the real shell against a real tolvani-server: whole matches played through its
// widgets and keys, the other players moving through the API, and the rules of its turn flow.
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>

#include "kit_support.h"
#include "log_capture.h"
#include "platform/realtime_socket.h"
#include "scenes/games/dice/dice_game.h"
#include "scenes/games/dice/dice_history_page.h"
#include "scenes/games/dice/dice_sheet.h"
#include "scenes/games/dice/dice_tray.h"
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
using Holds = DiceBoard::Holds;

namespace {

const QString STALE = "Die Partie ist inzwischen weitergegangen. Lade sie neu und versuche es noch einmal.";
const QString GET_MATCH_SENT = "sending POST /v1/rpc/get_match";

Holds holds(const QString& marks) {
    Holds flags(DiceBoard::DICE, false);
    for (int i = 0; i < marks.size() && i < flags.size(); ++i) {
        flags[i] = marks[i] == 'x';
    }
    return flags;
}

QJsonObject view(const QJsonObject& match) {
    return match.value("view").toObject();
}

QJsonObject my_sheet(const QJsonObject& match, const QString& my_id) {
    return view(match).value("state").toObject().value("sheets").toObject().value(my_id).toObject();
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

DiceTray* tray_of(DiceGamePage* page) {
    return page->findChild<DiceTray*>();
}

DiceSheet* sheet_of(DiceGamePage* page) {
    return page->findChild<DiceSheet*>();
}

// The dice drawn as held: those the user holds, once the turn has been rolled.
Holds shown_holds(DiceGamePage* page) {
    Holds flags;
    for (DieButton* die : tray_of(page)->dice()) {
        flags.append(die->held());
    }
    return flags;
}

// The key of the row shown as selected, or none.
QString shown_selection(DiceGamePage* page) {
    for (SheetRow* row : sheet_of(page)->rows()) {
        if (row->selected()) {
            return row->key();
        }
    }
    return {};
}

// A move under way disables the roll button, whether it shows or not; an ended match has no tray.
bool busy(DiceGamePage* page) {
    DiceTray* tray = tray_of(page);
    return tray->isVisible() && !tray->roll_button()->isEnabled();
}

bool rolling(DiceGamePage* page) {
    return tray_of(page)->dice().first()->accessibleName().contains("wird gewürfelt");
}

QAbstractButton* header_button(DiceGamePage* page, const QString& name) {
    for (QAbstractButton* button : page->findChildren<QAbstractButton*>()) {
        if (button->accessibleName() == name) {
            return button;
        }
    }
    qFatal("no header button %s", qPrintable(name));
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
    // Taps the control that sends a move, sees the page busy, and waits until the answer is rendered.
    static void _move_by(DiceGamePage* page, QWidget* control);
    // Rolls with the button and waits until the answer is rendered.
    void _roll(DiceGamePage* page);
    // Picks the row and taps it again, which scores it, and waits for the answer.
    void _score(DiceGamePage* page, const QString& key);
    void _wait_for_my_turn(DiceGamePage* page);
    // Starts a load by showing the page again and waits until its answer has been rendered.
    static void _reload(DiceGamePage* page);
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
    if (!QTest::qWaitFor([page] { return sheet_of(page)->row("ones") != nullptr; }, 10000)) {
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
    SheetRow* row = sheet_of(page)->row(key);
    if (!row) {
        qFatal("no row %s", qPrintable(key));
    }
    return row;
}

QString TestDiceGame::_first_selectable(DiceGamePage* page) {
    for (SheetRow* row : sheet_of(page)->rows()) {
        if (row->selectable()) {
            return row->key();
        }
    }
    return {};
}

// The move renders twice: at once, busy, and with its answer.
void TestDiceGame::_move_by(DiceGamePage* page, QWidget* control) {
    QSignalSpy rendered(page, &DiceGamePage::rendered);
    tap(control);
    QVERIFY(busy(page));
    QTRY_VERIFY(rendered.count() >= 2 && !busy(page));
    _lay_out();
}

void TestDiceGame::_roll(DiceGamePage* page) {
    _lay_out();
    _move_by(page, tray_of(page)->roll_button());
}

// The row may lie below the visible part of the sheet; it is scrolled into view as a finger would.
void TestDiceGame::_score(DiceGamePage* page, const QString& key) {
    auto* area = page->findChild<QScrollArea*>();
    area->ensureWidgetVisible(_row(page, key));
    _lay_out();
    tap(_row(page, key));
    QCOMPARE(shown_selection(page), key);
    _lay_out();
    area->ensureWidgetVisible(_row(page, key));
    _lay_out();
    _move_by(page, _row(page, key));
}

// The roll button of a turn not yet rolled, ready.
void TestDiceGame::_wait_for_my_turn(DiceGamePage* page) {
    QPushButton* roll = tray_of(page)->roll_button();
    QTRY_VERIFY_WITH_TIMEOUT(roll->isVisibleTo(page) && roll->isEnabled() && roll->text() == "Würfeln",
                             10000);
    _lay_out();
}

void TestDiceGame::_reload(DiceGamePage* page) {
    QSignalSpy rendered(page, &DiceGamePage::rendered);
    page->on_shown();
    QTRY_VERIFY(rendered.count() >= 1);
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
    DiceTray* tray = tray_of(page);
    for (int round = 1; round <= DiceBoard::ROUNDS; ++round) {
        _wait_for_my_turn(page);
        QCOMPARE(tray->info_line()->text(),
                 round == DiceBoard::ROUNDS ? QString("Letzte Runde")
                                            : QString("Noch %1 Runden").arg(DiceBoard::ROUNDS - round + 1));
        _roll(page);
        _score(page, _first_selectable(page));
        QVERIFY(!tray->roll_button()->isVisibleTo(page));
        QCOMPARE(tray->status_line()->text(), "Anna ist dran");
        test_users::play_turn(anna->backend(), match_id);
    }
    QWidget* card = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((card = page->findChild<QWidget*>("ResultCard")) && card->isVisible(), 10000);
    _lay_out();
    const QJsonObject scores = _server_match(match_id).value("result").toObject().value("scores").toObject();
    const int mine = scores.value(_me().user_id()).toInt();
    const int hers = scores.value(anna->id()).toInt();
    QCOMPARE(card->findChild<QLabel*>()->text(), mine >= hers ? "Gewonnen!" : "Platz 2 von 2");
    QVERIFY(!tray->isVisible());
    QVERIFY(!header_button(page, "Menü")->isVisible());
    QVERIFY(page->findChild<QWidget*>("ScoreSheet")->isVisible());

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
    for (int round = 1; round <= DiceBoard::ROUNDS; ++round) {
        _wait_for_my_turn(page);
        _roll(page);
        _score(page, _first_selectable(page));
    }
    const QJsonObject match = _server_match(match_id);
    QCOMPARE(match.value("status"), "finished");
    auto* card = page->findChild<QWidget*>("ResultCard");
    QVERIFY(card && card->isVisible());
    const int total =
        match.value("result").toObject().value("scores").toObject().value(_me().user_id()).toInt();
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
    tap(page->findChild<QPushButton*>("RematchButton"));
    auto* next = qobject_cast<NewMatchPage*>(_shell()->stack().last());
    QVERIFY(next);
    QCOMPARE(next->preselected, (QStringList{anna->id(), ben->id()}));
}

// Taps before the first roll hold nothing and send nothing; holds stay for the third roll and go
// after scoring and when another player's record arrives.
void TestDiceGame::holds_across_the_rolls_of_a_turn() {
    const auto anna = _friend("Anna");
    const QString match_id = test_users::create_match(_me(), {anna->id()});
    DiceGamePage* page = _open(match_id);
    DiceTray* tray = tray_of(page);
    for (DieButton* die : tray->dice()) {
        tap(die);
    }
    _roll(page);
    QCOMPARE(recorded_holds(_server_match(match_id), 0), holds("....."));
    QCOMPARE(shown_holds(page), holds("....."));

    tap(tray->dice()[0]);
    tap(tray->dice()[2]);
    QCOMPARE(shown_holds(page), holds("x.x.."));
    _roll(page);
    QCOMPARE(recorded_holds(_server_match(match_id), 1), holds("x.x.."));
    QCOMPARE(shown_holds(page), holds("x.x.."));
    _roll(page);
    QCOMPARE(recorded_holds(_server_match(match_id), 2), holds("x.x.."));
    QVERIFY(!tray->roll_button()->isVisible());
    QVERIFY(tray->dice()[0]->held() && !tray->dice()[0]->isEnabled());

    _score(page, _first_selectable(page));

    // Anna rolls, which tells nobody; the page finds it at its next load, and no die of hers shows
    // as held by the user.
    const QJsonObject match = _server_match(match_id);
    test_users::call(
        anna->backend(), MatchCalls::SUBMIT_MOVE,
        {{MatchCalls::MATCH_ID, match_id},
         {MatchCalls::EXPECTED_MOVE_COUNT, match.value("moveCount")},
         {MatchCalls::MOVE,
          QJsonObject{{"type", "roll"}, {"hold", QJsonArray{false, false, false, false, false}}}}});
    _reload(page);
    QCOMPARE(tray->status_line()->text(), "Anna würfelt …");
    QCOMPARE(shown_holds(page), holds("....."));
}

void TestDiceGame::selection_follows_the_turn() {
    const QString match_id = test_users::create_match(_me(), {});
    DiceGamePage* page = _open(match_id);
    DiceTray* tray = tray_of(page);
    _roll(page);
    tap(_row(page, "chance"));
    QCOMPARE(shown_selection(page), "chance");
    QCOMPARE(tray->info_line()->text(), "Zeile nochmal antippen zum Eintragen");
    tap(_row(page, "ones"));
    QCOMPARE(shown_selection(page), "ones");
    QVERIFY(_row(page, "ones")->selected() && !_row(page, "chance")->selected());

    tap(tray->roll_button());
    QCOMPARE(tray->score_button()->text(), "Eintragen");
    QTRY_VERIFY(!busy(page));
    _lay_out();
    QCOMPARE(shown_selection(page), QString());

    _score(page, "chance");
    QCOMPARE(shown_selection(page), QString());
    QCOMPARE(tray->score_button()->text(), "Eintragen");
    QVERIFY(my_sheet(_server_match(match_id), _me().user_id()).contains("chance"));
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
    DiceTray* tray = tray_of(page);
    _roll(page);
    tap(tray->dice()[0]);
    tap(tray->dice()[1]);
    tap(_row(page, "chance"));
    const QJsonObject match = _server_match(match_id);
    test_users::call(
        _me(), MatchCalls::SUBMIT_MOVE,
        {{MatchCalls::MATCH_ID, match_id},
         {MatchCalls::EXPECTED_MOVE_COUNT, match.value("moveCount")},
         {MatchCalls::MOVE,
          QJsonObject{{"type", "roll"}, {"hold", QJsonArray{true, true, false, false, false}}}}});

    // Rendered busy, then the reload after the refusal.
    QSignalSpy rendered(page, &DiceGamePage::rendered);
    tap(scoring ? static_cast<QWidget*>(_row(page, "chance")) : tray->roll_button());
    QVERIFY(busy(page));
    QTRY_COMPARE(_toast_text(), STALE);
    QTRY_VERIFY(rendered.count() >= 2 && !busy(page));
    _lay_out();
    // The other device's roll: one roll left.
    QCOMPARE(tray->roll_button()->text(), "Würfeln (1)");
    QCOMPARE(shown_holds(page), holds("xx..."));
    QCOMPARE(shown_selection(page), scoring ? QString("chance") : QString());

    // A reload that finds the same move count, as after the history page, keeps both.
    if (!scoring) {
        tap(_row(page, "chance"));
    }
    _reload(page);
    QCOMPARE(shown_holds(page), holds("xx..."));
    QCOMPARE(shown_selection(page), "chance");
}

// Triggers during a move send no load, and a load started just before a move never overwrites the
// move's answer.
void TestDiceGame::a_load_meets_a_move() {
    const auto anna = _friend("Anna");
    const QString match_id = test_users::create_match(_me(), {anna->id()});
    DiceGamePage* page = _open(match_id);
    DiceTray* tray = tray_of(page);
    LogCapture log;
    page->on_shown();
    _lay_out();
    tap(tray->roll_button());
    const int loads = log.count(GET_MATCH_SENT);
    page->on_shown();
    page->on_notification(
        {.code = Backend::NOTIFY_YOUR_TURN, .content = QString(R"({"matchId":"%1"})").arg(match_id)});
    QCOMPARE(log.count(GET_MATCH_SENT), loads);
    QTRY_VERIFY(!busy(page));
    QCOMPARE(tray->roll_button()->text(), "Würfeln (2)");
    // A load now answers after the earlier one, whose answer can no longer show.
    _reload(page);
    QCOMPARE(tray->roll_button()->text(), "Würfeln (2)");
    QCOMPARE(tray->score_button()->isVisible(), true);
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
    LogCapture log;
    page->on_notification(
        {.code = code, .content = content.contains("%1") ? content.arg(match_id) : content});
    QCOMPARE(log.count(GET_MATCH_SENT), loads ? 1 : 0);
}

void TestDiceGame::a_roll_stays_on_screen_data() {
    QTest::addColumn<double>("answer_after");
    QTest::addColumn<bool>("waits");
    QTest::newRow("answered after 0.1 s") << 0.1 << true;
    QTest::newRow("answered after 2 s") << 2.0 << false;
}

// The page's clock says how long the server took; the dice keep tumbling until it says the half
// second is over.
void TestDiceGame::a_roll_stays_on_screen() {
    QFETCH(double, answer_after);
    QFETCH(bool, waits);
    const QString match_id = test_users::create_match(_me(), {});
    DiceGamePage* page = _open(match_id);
    DiceTray* tray = tray_of(page);
    int readings = 0;
    // At the start, when the answer is in, and after the rest of the half second.
    DiceGamePage::clock = [&readings, answer_after] {
        const int reading = readings++;
        return 100.0 + (reading == 0 ? 0.0 : reading == 1 ? answer_after : DiceGamePage::ROLL_MIN_SECONDS);
    };

    tap(tray->roll_button());
    QVERIFY(rolling(page));
    QTRY_VERIFY(readings >= 2);
    if (waits) {
        // The answer is in, yet the dice still tumble.
        QVERIFY(rolling(page));
        QVERIFY(busy(page));
        const double tilt = tray->dice()[0]->tilt();
        QTRY_VERIFY(tray->dice()[0]->tilt() != tilt);
    } else {
        QVERIFY(!rolling(page));
    }
    QTRY_VERIFY(!rolling(page) && !busy(page));
    QCOMPARE(tray->roll_button()->text(), "Würfeln (2)");
    for (DieButton* die : tray->dice()) {
        QCOMPARE(die->tilt(), 0.0);
    }
    QCOMPARE(readings, waits ? 3 : 2);
}

void TestDiceGame::keyboard_plays_a_turn() {
    const QString match_id = test_users::create_match(_me(), {});
    DiceGamePage* page = _open(match_id);
    QTest::keyClick(page, Qt::Key_1);
    QTest::keyClick(page, Qt::Key_R);
    QVERIFY(busy(page));
    QTRY_VERIFY(!busy(page));
    QCOMPARE(shown_holds(page), holds("....."));
    QTest::keyClick(page, Qt::Key_1);
    QTest::keyClick(page, Qt::Key_3);
    QCOMPARE(shown_holds(page), holds("x.x.."));
    QTest::keyClick(page, Qt::Key_Space);
    QTRY_VERIFY(!busy(page));
    QCOMPARE(recorded_holds(_server_match(match_id), 1), holds("x.x.."));

    QTest::keyClick(page, Qt::Key_Down);
    QCOMPARE(shown_selection(page), "ones");
    QTest::keyClick(page, Qt::Key_Down);
    QCOMPARE(shown_selection(page), "twos");
    QTest::keyClick(page, Qt::Key_Up);
    QTest::keyClick(page, Qt::Key_Up);
    QCOMPARE(shown_selection(page), "ones");
    QTest::keyClick(page, Qt::Key_Return);
    QTRY_VERIFY(!busy(page) && tray_of(page)->roll_button()->text() == "Würfeln");
    QCOMPARE(shown_selection(page), QString());
    const QJsonObject match = _server_match(match_id);
    QVERIFY(my_sheet(match, _me().user_id()).contains("ones"));
    QCOMPARE(view(match).value("state").toObject().value("round").toInt(), 2);
}

void TestDiceGame::history_and_cancel_from_the_header() {
    const auto anna = _friend("Anna");
    const QString match_id = test_users::create_match(_me(), {anna->id()});
    DiceGamePage* page = _open(match_id);
    tap(header_button(page, "Verlauf"));
    auto* history = qobject_cast<DiceHistoryPage*>(_shell()->stack().last());
    QVERIFY(history);
    QCOMPARE(history->match_id, match_id);
    QSignalSpy rendered(page, &DiceGamePage::rendered);
    _shell()->pop();
    QTRY_VERIFY(rendered.count() >= 1);
    _lay_out();

    QAbstractButton* menu = header_button(page, "Menü");
    tap(menu);
    auto entries = [this] {
        return _app->window().findChild<PopupMenu*>()->panel()->findChildren<QPushButton*>();
    };
    QCOMPARE(entries().size(), 2);
    QCOMPARE(entries()[0]->text(), "Verlauf");
    tap(entries()[1]);
    _lay_out();
    QTRY_VERIFY(_app->window().findChild<PopupMenu*>());
    tap(entries()[0]);  // "Ja, Partie beenden"
    auto cancel_shown = [page] {
        const QList<QLabel*> labels = page->findChildren<QLabel*>();
        return std::any_of(labels.begin(), labels.end(), [](QLabel* label) {
            return label->isVisible() && label->text() == "Du hast die Partie abgebrochen.";
        });
    };
    QTRY_VERIFY(cancel_shown());
    _lay_out();
    QCOMPARE(_server_match(match_id).value("status"), "cancelled");
    QCOMPARE(_toast_text(), "Partie beendet. Deine Mitspieler wurden informiert.");
    QVERIFY(!menu->isVisible());
    QVERIFY(!tray_of(page)->isVisible());
}

QTEST_MAIN(TestDiceGame)
#include "test_dice_game.moc"
