// The home tab in the real shell, against a real tolvani-server, with matches and chats that other
// users make through the API.
#include <QAbstractButton>
#include <QGraphicsEffect>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include "kit_support.h"
#include "log_capture.h"
#include "page_texts.h"
#include "platform/realtime_socket.h"
#include "scenes/main/app_shell.h"
#include "scenes/main/tab_button.h"
#include "scenes/pages/home_page.h"
#include "server_fixture.h"
#include "services/match_calls.h"
#include "signed_in_app.h"
#include "test_users.h"
#include "ui/palette.h"
#include "ui/row.h"

using kit_support::tap;
using test_users::User;

namespace {

// Each load sends this call once, so its count in the log is the number of loads started.
const QString LOAD_REQUEST = QStringLiteral("sending POST /v1/rpc/list_matches");
const QString EMPTY_TEXT = "Gerade läuft keine Partie.\nFordere Freunde heraus oder spiel eine Runde allein.";

// The ranking lists the ids from the first place down. Scores may leave out players, which some of
// the rows below use.
QJsonObject finished_match(const QStringList& players, const QJsonObject& scores,
                           const QStringList& ranking) {
    return {{"status", "finished"},
            {"players", QJsonArray::fromStringList(players)},
            {"result", QJsonObject{{"scores", scores}, {"ranking", QJsonArray::fromStringList(ranking)}}}};
}

}  // namespace

// Most tests sign in a new user, make matches and chats through the API, call refresh() and wait
// for the page's texts. Loads run in the background, so results are awaited with QTRY checks or by
// waiting for the task. The tests of result_text() and status_text() call the functions directly
// and need no app.
class TestHomePage : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void cleanup();
    void sections_rows_and_badge();
    void empty_home_offers_a_new_game();
    void new_game_card_comes_first_data();
    void new_game_card_comes_first();
    void matches_waiting_for_others_only();
    void more_button_data();
    void more_button();
    void result_texts_data();
    void result_texts();
    void status_texts_data();
    void status_texts();
    void notification_codes_data();
    void notification_codes();
    void only_the_latest_load_shows();
    void a_failed_call_keeps_the_lists_or_shows_only_its_error();

  private:
    // Signs a new user in on that server and opens the main screen on the home tab.
    void _sign_in(ServerFixture& server);
    AppShell* _shell() const { return _app->shell(); }
    HomePage* _home() const { return qobject_cast<HomePage*>(_shell()->tab_pages()[AppShell::TAB_HOME]); }
    // Needs _sign_in() first, like _shell() and _home(): there is no app before it.
    Backend& _me() { return _app->backend(); }
    std::unique_ptr<User> _user(const QString& name, bool befriend = true);
    // Section headings, rows as "title | subtitle", other buttons as "[text]" and free texts, in order.
    QStringList _texts() const;
    // The rows of the latest load; those of an earlier one are hidden while they go.
    QList<Row*> _rows() const;
    QAbstractButton* _button(const QString& text) const;
    QLabel* _tab_badge() const;
    // Lays out what a load has just built, then taps it.
    static void _tap(const std::function<QWidget*()>& find);
    void _save_screenshot(const QString& name) const;

    ServerFixture _server;
    // Empty between tests: cleanup() drops the app with its user, while the server stays.
    std::unique_ptr<SignedInApp> _app;
};

void TestHomePage::initTestCase() {
    if (!ServerFixture::built()) {
        QSKIP("tolvani-server is not built");
    }
    QVERIFY(_server.start());
}

void TestHomePage::_sign_in(ServerFixture& server) {
    // The server is a parameter because one test signs in at a server of its own, which it can
    // stop.
    _app = std::make_unique<SignedInApp>(server.config_path());
}

void TestHomePage::cleanup() {
    _app.reset();
}

// The friendship is made with the signed-in user, so _sign_in() must come first unless befriend is
// false.
std::unique_ptr<User> TestHomePage::_user(const QString& name, bool befriend) {
    auto user = std::make_unique<User>(_server.config_path(), name);
    if (befriend) {
        test_users::befriend(_me(), user->backend());
    }
    return user;
}

QStringList TestHomePage::_texts() const {
    return page_texts(_home());
}

QList<Row*> TestHomePage::_rows() const {
    QList<Row*> shown;
    for (Row* row : _home()->findChildren<Row*>()) {
        // Asks whether the row would show if the page did, so it also works while the page itself
        // is not on screen, and still leaves out the hidden rows of an earlier load.
        if (row->isVisibleTo(_home())) {
            shown.append(row);
        }
    }
    return shown;
}

QAbstractButton* TestHomePage::_button(const QString& text) const {
    // Gives null when no widget shows the text or several do, so that a test never presses just
    // one of several.
    const QList<QWidget*> shown = widgets_showing(_home(), text);
    return shown.size() == 1 ? qobject_cast<QAbstractButton*>(shown.first()) : nullptr;
}

QLabel* TestHomePage::_tab_badge() const {
    // Relies on the tab buttons being created in the order of the tab constants.
    return _shell()->findChildren<TabButton*>()[AppShell::TAB_HOME]->findChild<QLabel*>();
}

// A load may finish while its widgets are laid out, so the widget is looked for only then.
void TestHomePage::_tap(const std::function<QWidget*()>& find) {
    app_support::settle_layouts();
    tap(find());
}

void TestHomePage::_save_screenshot(const QString& name) const {
    QVERIFY(_app->save_screenshot(SCREENSHOT_DIR, name));
}

// Two matches on my turn, chats with 3 and 1 unread and one whose last message is mine, a match
// on another's turn and four finished ones; also the screenshots of the tab.
void TestHomePage::sections_rows_and_badge() {
    _sign_in(_server);
    const auto anna = _user("Anna");
    const auto ben = _user("Ben");
    const auto cem = _user("Cem");
    // Whoever creates a match is on turn first, so the creator decides in which section it
    // appears. The sections show the newest first: the match with three friends is made second and
    // listed above this one.
    test_users::create_match(_me(), {anna->id()});
    test_users::create_match(_me(), {anna->id(), ben->id(), cem->id()});
    test_users::create_match(anna->backend(), {_me().user_id()});
    test_users::send_messages(anna->backend(), _me().user_id(), {"Hallo!", "Spielst du mit?", "Ich warte"});
    test_users::send_messages(ben->backend(), _me().user_id(), {"Revanche?"});
    // The newest chat, and so the first one listed. The last message is mine, which gives it the
    // "Du: " in front.
    test_users::send_messages(_me(), cem->id(), {"Bis morgen!"});
    // Three cancelled matches and the one played below make four, one more than the page shows at
    // first.
    for (int i = 0; i < 3; ++i) {
        test_users::cancel_match(_me(), test_users::create_match(_me(), {}));
    }
    const QString played = test_users::create_match(_me(), {ben->id()});
    test_users::play_to_end({&_me(), &ben->backend()}, played);
    // Notifications may have started loads while the data was being made; this one starts when
    // everything is there, and only the latest load is shown.
    _home()->refresh();

    // The first ten texts are fixed. The finished matches are checked on their own below because
    // one of them has a score that depends on the play.
    QTRY_COMPARE(_texts().mid(0, 10), QStringList({
                                          "DU BIST DRAN (2)",
                                          "Dice · Anna, Ben und Cem | Du bist dran · gerade eben",
                                          "Dice · Anna | Du bist dran · gerade eben",
                                          "CHATS",
                                          "Cem | Du: Bis morgen!",
                                          "Ben | Revanche?",
                                          "Anna | Ich warte",
                                          "WARTEN AUF ANDERE (1)",
                                          "Dice · Anna | Anna ist dran · gerade eben",
                                          "BEENDET",
                                      }));
    const QStringList finished = _texts().mid(10);
    QCOMPARE(finished.size(), 4);
    // Finished last, so listed first. Only the start is compared, as the result differs from run
    // to run.
    QVERIFY(finished[0].startsWith("Dice · Ben | "));
    QCOMPARE(finished[1], QString("Dice · allein | Abgebrochen · gerade eben"));
    // Three rows and then the button, which stands for the fourth match.
    QCOMPARE(finished[3], QString("[Mehr anzeigen]"));
    // Two matches on my turn, three unread messages from Anna and one from Ben make 6. Cem's chat
    // and the match on Anna's turn add nothing.
    QCOMPARE(_tab_badge()->text(), QString("6"));
    QVERIFY(_tab_badge()->isVisible());

    // Rows are counted without the headings: 0 and 1 are my turns, 2 to 4 the chats with Cem, Ben
    // and Anna, 5 the match on Anna's turn, and 6 to 8 the finished ones.
    const QList<Row*> rows = _rows();
    // Anna's chat has unread messages and gets the strong colour; Cem's has none and gets the
    // muted one.
    QCOMPARE(rows[4]->subtitle_color(), Palette::INK);
    QCOMPARE(rows[2]->subtitle_color(), Palette::MUTED);
    // The second finished row, a cancelled match.
    const auto* faded = qobject_cast<const QGraphicsOpacityEffect*>(rows[7]->graphicsEffect());
    QVERIFY(faded);
    QCOMPARE(faded->opacity(), 0.85);
    _save_screenshot("home_light.png");

    _app->set_dark(true);
    // Ten texts and the four of the finished section: the rebuilt tab has loaded everything again.
    QTRY_COMPARE(_texts().size(), 14);
    _save_screenshot("home_dark.png");

    // The rows are read anew inside the function, since the change of appearance replaced the
    // earlier ones. Row 2 is the chat with Cem.
    _tap([&] { return _rows()[2]; });
    QCOMPARE(_shell()->stack().size(), 1);
    QCOMPARE(_shell()->stack()[0]->findChildren<QLabel*>()[0]->text(), QString("Cem"));
    _shell()->pop();
    // Whichever page shows a match of that game, it loads the match.
    const LogCapture log;
    _tap([&] { return _rows()[0]; });
    QCOMPARE(_shell()->stack().size(), 1);
    QCOMPARE(log.count("sending POST /v1/rpc/get_match"), 1);
}

void TestHomePage::empty_home_offers_a_new_game() {
    _sign_in(_server);
    // The page reports its badge even when the number is 0, so the signal also tells that the load
    // is over.
    const QSignalSpy badge(_home(), &Page::badge_changed);
    _home()->refresh();
    QTRY_COMPARE(badge.count(), 1);
    QCOMPARE(badge.last()[0].toInt(), 0);
    QVERIFY(!_tab_badge()->isVisible());
    QCOMPARE(_texts(), QStringList({EMPTY_TEXT, "[Neues Spiel]"}));

    _tap([&] { return _button("Neues Spiel"); });
    QCOMPARE(_shell()->current_tab(), AppShell::TAB_GAMES);

    // The button in the header belongs to the home tab, so that tab must be shown again before it
    // can be tapped.
    _shell()->show_tab(AppShell::TAB_HOME);
    _tap([&] { return _shell()->findChild<QWidget*>("HeaderAction")->findChild<QAbstractButton*>(); });
    QCOMPARE(_shell()->current_tab(), AppShell::TAB_GAMES);
}

void TestHomePage::new_game_card_comes_first_data() {
    QTest::addColumn<bool>("chat");
    QTest::addColumn<QString>("section");
    // Without a running match the page offers a card for a new game above the lists; the large
    // empty text is only for a page with no lists at all.
    QTest::newRow("only finished") << false << "BEENDET";
    QTest::newRow("only chats") << true << "CHATS";
}

void TestHomePage::new_game_card_comes_first() {
    QFETCH(bool, chat);
    _sign_in(_server);
    // Anna becomes a friend only in the row with the chat; in the other one she plays no part.
    const auto anna = _user("Anna", chat);
    if (chat) {
        // A chat starts between friends and stays after the friendship ends.
        test_users::send_messages(anna->backend(), _me().user_id(), {"Hallo!"});
        QVERIFY(QCoro::waitFor(_me().remove_friend(anna->id())).ok);
    } else {
        test_users::cancel_match(_me(), test_users::create_match(_me(), {}));
    }
    _home()->refresh();

    // The card, one heading and one row.
    QTRY_COMPARE(_texts().size(), 3);
    QCOMPARE(_texts()[0], QString("Neues Spiel starten | Allein oder gegen Freunde"));
    QTEST(_texts()[1], "section");
}

void TestHomePage::matches_waiting_for_others_only() {
    _sign_in(_server);
    const auto anna = _user("Anna");
    test_users::create_match(anna->backend(), {_me().user_id()});
    test_users::create_match(anna->backend(), {_me().user_id()});
    _home()->refresh();

    // A running match is enough to leave the card out, even when others are on turn; the heading
    // counts such matches, but the badge does not.
    QTRY_COMPARE(_texts(), QStringList({"WARTEN AUF ANDERE (2)", "Dice · Anna | Anna ist dran · gerade eben",
                                        "Dice · Anna | Anna ist dran · gerade eben"}));
    QVERIFY(!_tab_badge()->isVisible());
}

void TestHomePage::more_button_data() {
    QTest::addColumn<int>("finished");
    QTest::addColumn<bool>("button");
    // Three matches fit into the preview, so there is nothing more to show; the fourth brings the
    // button.
    QTest::newRow("three") << 3 << false;
    QTest::newRow("four") << 4 << true;
}

// Once pressed, every later load shows all finished matches too.
void TestHomePage::more_button() {
    QFETCH(int, finished);
    QFETCH(bool, button);
    _sign_in(_server);
    for (int i = 0; i < finished; ++i) {
        // Matches without opponents, cancelled at once, are the quickest way to finished ones.
        test_users::cancel_match(_me(), test_users::create_match(_me(), {}));
    }
    _home()->refresh();
    // The new-game card, the heading, the rows.
    QTRY_COMPARE(_texts().size(), 2 + HomePage::FINISHED_PREVIEW + (button ? 1 : 0));
    QCOMPARE(_texts().last() == "[Mehr anzeigen]", button);
    // With three matches there is no button to press, and the rest does not apply.
    if (!button) {
        return;
    }

    _tap([&] { return _button("Mehr anzeigen"); });
    // Waits for the button to go, because the number of texts cannot tell: it is 2 + 3 + 1 = 6
    // before the tap and 2 + 4 = 6 after it.
    QTRY_VERIFY(!_texts().contains("[Mehr anzeigen]"));
    QCOMPARE(_texts().size(), 2 + finished);
    // Waits for the whole load, so the texts below are those of the new lists.
    QCoro::waitFor(_home()->refresh());
    QCOMPARE(_texts().size(), 2 + finished);
}

void TestHomePage::result_texts_data() {
    QTest::addColumn<QJsonObject>("match");
    QTest::addColumn<QString>("text");
    const QStringList two = {"me", "ann"};
    const QStringList four = {"ann", "me", "ben", "cem"};
    // Equal scores are a draw, although the ranking has to put one of the two first.
    QTest::newRow("draw") << finished_match(two, {{"me", 120}, {"ann", 120}}, two) << "Unentschieden 120:120";
    QTest::newRow("win") << finished_match({"ann", "me"}, {{"me", 150}, {"ann", 140}}, two)
                         << "Gewonnen 150:140";
    QTest::newRow("loss") << finished_match(two, {{"me", 90}, {"ann", 140}}, {"ann", "me"})
                          << "Verloren 90:140";
    // Between two players the scores decide and not the ranking: it puts me first here, but 0
    // against 5 is a loss.
    QTest::newRow("missing score counts 0") << finished_match(two, {{"ann", 5}}, two) << "Verloren 0:5";
    // With more than two players the place comes from the ranking: second in the list is "Platz 2
    // von 4". The players without a score do not matter.
    QTest::newRow("four, second") << finished_match(four, {{"me", 180}, {"ann", 190}},
                                                    {"ann", "me", "ben", "cem"})
                                  << "Platz 2 von 4 · 180 Punkte";
    // The first place is worded as a win, without the number of players.
    QTest::newRow("four, first") << finished_match(four, {{"me", 180}}, {"me", "ann", "ben", "cem"})
                                 << "Gewonnen · 180 Punkte";
    // Alone there is nobody to win against, so only the points are shown.
    QTest::newRow("solo") << finished_match({"me"}, {{"me", 231}}, {"me"}) << "231 Punkte";
    // The status alone does not decide: without a result even a finished match reads as cancelled.
    QTest::newRow("finished without result")
        << QJsonObject{{"status", "finished"}, {"players", QJsonArray{"me"}}, {"result", QJsonValue()}}
        << "Abgebrochen";
    // The reason is read from the cancel record, and a time-out has its own text.
    QTest::newRow("cancelled by time-out")
        << QJsonObject{{"status", "cancelled"}, {"cancel", QJsonObject{{"reason", "timeout"}}}}
        << "Zeit abgelaufen";
}

void TestHomePage::result_texts() {
    QFETCH(QJsonObject, match);
    // The second argument is the id from whose side the result is told.
    QTEST(HomePage::result_text(match, "me"), "text");
}

void TestHomePage::status_texts_data() {
    QTest::addColumn<QJsonObject>("match");
    QTest::addColumn<QString>("text");
    QTest::newRow("my turn") << QJsonObject{{"isMyTurn", true}, {"currentPlayer", "me"}} << "Du bist dran";
    QTest::newRow("another's turn") << QJsonObject{{"isMyTurn", false}, {"currentPlayer", "ann"}}
                                    << "Anna ist dran";
    // A null player and a missing one, as in the next row, give the same text.
    QTest::newRow("nobody on turn") << QJsonObject{{"isMyTurn", false}, {"currentPlayer", QJsonValue()}}
                                    << "Warten auf Mitspieler";
    QTest::newRow("no current player") << QJsonObject{{"isMyTurn", false}} << "Warten auf Mitspieler";
    // The id is set, but no user record belongs to it, so there is no name to show and the general
    // text is used.
    QTest::newRow("not looked up") << QJsonObject{{"isMyTurn", false}, {"currentPlayer", "zoe"}}
                                   << "Warten auf Mitspieler";
}

void TestHomePage::status_texts() {
    QFETCH(QJsonObject, match);
    // Only ann is known here; the name shown comes from this table and not from the match.
    const QHash<QString, UserRecord> users{{"ann", {.id = "ann", .display_name = "Anna"}}};
    QTEST(HomePage::status_text(match, users), "text");
}

void TestHomePage::notification_codes_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("reloads");
    // Goes past the reloading codes at both ends, so the limits themselves are tested. The
    // expected value treats all codes from NOTIFY_INVITE to NOTIFY_CHAT_MESSAGE as one unbroken
    // range.
    for (int code = -3; code <= 5; ++code) {
        QTest::addRow("%d", code) << code
                                  << (code >= Backend::NOTIFY_INVITE && code <= Backend::NOTIFY_CHAT_MESSAGE);
    }
}

void TestHomePage::notification_codes() {
    QFETCH(int, code);
    QFETCH(bool, reloads);
    _sign_in(_server);
    // The tab loads by itself after the sign-in. That load must be shown before the log is
    // captured, or it could be counted as well.
    QTRY_COMPARE(_texts(), QStringList({EMPTY_TEXT, "[Neues Spiel]"}));
    const LogCapture log;
    emit _me().notification_received({.code = code});
    // One that always reloads follows, so that any load the first one started is sent before it.
    emit _me().notification_received({.code = Backend::NOTIFY_YOUR_TURN});
    // One load comes from the second notification in any case, and another one if the tested code
    // reloads. Waiting for 0 would prove nothing, as it holds before a late load is sent.
    QTRY_COMPARE(log.count(LOAD_REQUEST), reloads ? 2 : 1);
}

// Two overlapping loads: the older one's answers are dropped, so the badge is reported once.
void TestHomePage::only_the_latest_load_shows() {
    _sign_in(_server);
    const auto anna = _user("Anna");
    test_users::create_match(_me(), {anna->id()});
    const QStringList shown = {"DU BIST DRAN (1)", "Dice · Anna | Du bist dran · gerade eben"};
    _home()->refresh();
    QTRY_COMPARE(_texts(), shown);
    // Made after the lists are shown, so it counts the reports of the two loads below.
    const QSignalSpy badge(_home(), &Page::badge_changed);

    // A task starts running when it is called, up to its first wait, so both loads are under way
    // before either is waited for.
    QCoro::Task<> older = _home()->refresh();
    QCoro::Task<> newer = _home()->refresh();
    // The older load must also come to an end, though its answers are not shown.
    QCoro::waitFor(older);
    QCoro::waitFor(newer);

    QCOMPARE(badge.count(), 1);
    QCOMPARE(_texts(), shown);
}

// The server goes away: the page keeps its lists and badge; without lists it shows the error and
// the retry button, nothing else.
void TestHomePage::a_failed_call_keeps_the_lists_or_shows_only_its_error() {
    // A server of its own, because stopping the shared one would break the tests that follow.
    ServerFixture server;
    QVERIFY(server.start());
    _sign_in(server);
    // A match without opponents is on my turn at once, which gives the page one row and a badge of
    // 1.
    test_users::create_match(_me(), {});
    _home()->refresh();
    QTRY_COMPARE(_texts(), QStringList({"DU BIST DRAN (1)", "Dice · allein | Du bist dran · gerade eben"}));
    QCOMPARE(_tab_badge()->text(), QString("1"));
    // The connection must be up first, so that stopping the server breaks it instead of keeping it
    // from being made.
    QVERIFY(_app->wait_for_socket());
    const QSignalSpy badge(_home(), &Page::badge_changed);
    server.stop();

    // The lists already shown stay, with their badge; the connection banner says why.
    QCoro::waitFor(_home()->refresh());
    QCOMPARE(_texts(), QStringList({"DU BIST DRAN (1)", "Dice · allein | Du bist dran · gerade eben"}));
    // A failed load reports no badge at all, not even 0, which would have cleared the number on
    // the tab.
    QCOMPARE(badge.count(), 0);
    QCOMPARE(_tab_badge()->text(), QString("1"));

    // A home tab with nothing to show yet, as the rebuilt main screen has, shows the error alone.
    _app->set_dark(true);
    // The new page has no lists from before to keep, so the same failure now shows as an error
    // text with a button.
    QTRY_COMPARE(_texts(), QStringList({Backend::UNREACHABLE, "[Erneut versuchen]"}));

    const LogCapture log;
    _tap([&] { return _button("Erneut versuchen"); });
    // The server is still gone, so only the sending of a new load is checked, not its outcome.
    QTRY_COMPARE(log.count(LOAD_REQUEST), 1);
}

QTEST_MAIN(TestHomePage)
#include "test_home_page.moc"
