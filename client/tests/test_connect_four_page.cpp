// The four-in-a-row page against a real server: every state a match can be in, in both looks; a drop
// by tap with its busy state; the keyboard path and what screen readers hear; history and rematch.
#include <QAccessible>
#include <QDir>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "kit_support.h"
#include "log_capture.h"
#include "page_texts.h"
#include "scenes/app_window.h"
#include "scenes/games/connect_four/connect_four_page.h"
#include "scenes/main/app_shell.h"
#include "scenes/pages/new_match_page.h"
#include "server_fixture.h"
#include "services/match_calls.h"
#include "signed_in_app.h"
#include "signed_in_backend.h"
#include "test_accounts.h"
#include "test_users.h"

using kit_support::tap;

namespace {

// LogCapture counts how often this text is logged, so a test can tell a drop that really went out
// from one that only changed the page.
const QString SUBMIT_REQUEST = QStringLiteral("sending POST /v1/rpc/submit_move");
const QString GET_MATCH_REQUEST = QStringLiteral("sending POST /v1/rpc/get_match");

// Anna's four in the bottom row; Bo's four in column 2; a full board without a line.
const QList<int> ROW_WIN = {0, 0, 1, 1, 2, 2, 3};
// Anna stacks three in column 0 and then goes to 6 instead of finishing, which lets Bo's eighth
// drop complete his four in column index 1, shown as "Spalte 2".
const QList<int> COLUMN_LOSS = {0, 1, 0, 1, 0, 1, 6, 1};
// All 42 cells, six drops per column. The last entry has index 41, which is odd, so Bo makes the
// final drop, into "Spalte 1".
const QList<int> DRAW = {6, 4, 6, 2, 3, 0, 0, 2, 1, 6, 6, 2, 4, 6, 4, 5, 3, 6, 1, 5, 1,
                         3, 0, 5, 2, 1, 2, 0, 2, 3, 5, 4, 1, 1, 4, 3, 5, 4, 3, 5, 0, 0};

// The server counts columns from 0 and the page from 1, so drop(3) shows up as "Spalte 4".
QJsonObject drop(int column) {
    return {{"type", "drop"}, {"column", column}};
}

// The column controls, as Tab and screen readers meet them.
QList<QAbstractButton*> columns(QWidget* page) {
    QList<QAbstractButton*> found;
    for (QAbstractButton* button : page->findChildren<QAbstractButton*>()) {
        if (button->text().startsWith("Spalte ")) {
            found.append(button);
        }
    }
    return found;
}

// What the page has last had screen readers say.
QString announced(QWidget* page) {
    for (QWidget* widget : page->findChildren<QWidget*>()) {
        QAccessibleInterface* element = QAccessible::queryAccessibleInterface(widget);
        // The zero width tells the element meant only for screen readers from an alert that is
        // visible on the page. A widget can also have no accessible interface, hence the null
        // check.
        if (element && element->role() == QAccessible::AlertMessage && widget->width() == 0) {
            return element->text(QAccessible::Name);
        }
    }
    return {};
}

}  // namespace

// One server and one Bo serve the whole run, while each test gets a new user, new services and a
// new window. Most tests first bring a match to the wanted position through the backends with
// _played(), then show it with _open() and read the page's texts. The two helpers share _match_id,
// so _open() shows whichever match was set last.
class TestConnectFourPage : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void init();
    void cleanup();
    void states_data();
    void states();
    void a_tapped_column_falls_busy_until_the_answer();
    void an_answer_during_the_fall_shows_after_it();
    void keys_choose_and_drop_and_the_moves_are_announced();
    void the_board_reads_row_by_row();
    void history_lists_every_drop_and_rematch_picks_the_other();
    void failed_load_offers_another_try();

  private:
    // A match of the signed-in user against Bo after those drops, the user first.
    QJsonObject _played(const QList<int>& drops);
    ConnectFourPage* _open();
    // Asked for anew each time, since a change of look replaces the shell and a kept pointer would
    // dangle. Null while the window shows another kind of screen.
    AppShell* _shell() const { return qobject_cast<AppShell*>(_window->current_screen()); }
    Backend& _me() { return _app->services().backend(); }
    void _save_screenshot(const QString& name) const;

    ServerFixture _server;
    std::unique_ptr<kit_support::AppServices> _app;
    std::unique_ptr<test_users::User> _bo;
    std::unique_ptr<QSignalSpy> _connected;
    std::unique_ptr<AppWindow> _window;
    // Set by _played(), or directly by a test that wants an id the server doesn't know.
    QString _match_id;
};

// A skip here skips every test of the class, so a build without the server doesn't count as
// failed.
void TestConnectFourPage::initTestCase() {
    if (!ServerFixture::built()) {
        QSKIP("tolvani-server is not built");
    }
    QVERIFY(_server.start());
    _bo = std::make_unique<test_users::User>(_server.config_path(), "Bo");
}

// The order matters: the user is registered and a friend of Bo before any screen exists, so the
// shell starts with a signed-in backend.
void TestConnectFourPage::init() {
    _app = std::make_unique<kit_support::AppServices>(_server.config_path());
    // register_email answers with an error text, empty on success. Email and username are unique
    // because all tests register at the same server.
    QCOMPARE(QCoro::waitFor(
                 _me().register_email(unique_email(), test_accounts::PASSWORD, unique_username("anna"))),
             QString());
    test_users::befriend(_me(), _bo->backend());
    // Created before the shell, so that a connection made right after it appears is still
    // recorded; cleanup() waits for that record.
    _connected = std::make_unique<QSignalSpy>(&_me(), &Backend::socket_connected);
    _window = std::make_unique<AppWindow>();
    _window->show_screen(new AppShell);
    _window->resize(720, 1280);
    _window->show();
    QVERIFY(QTest::qWaitForWindowExposed(_window.get()));
    QTRY_COMPARE(_shell()->current_tab(), AppShell::TAB_HOME);
}

// The shell's connection must be up before Backend goes.
void TestConnectFourPage::cleanup() {
    QTRY_VERIFY(!_connected->isEmpty());
    // Taken down in reverse: first the spy on Backend, then the window whose screens use the
    // services, then the services themselves.
    _connected.reset();
    _window.reset();
    _app.reset();
}

// Even positions are the user's drops and odd ones Bo's, so {3, 3, 4} leaves Bo to move. Without
// drops the match comes back just as it was loaded.
QJsonObject TestConnectFourPage::_played(const QList<int>& drops) {
    _match_id = test_users::create_match(_me(), {_bo->id()}, "connect_four");
    QJsonObject match = test_users::call(_me(), MatchCalls::GET_MATCH, {{MatchCalls::MATCH_ID, _match_id}});
    for (qsizetype i = 0; i < drops.size(); ++i) {
        // Each move is made from the match the previous one returned. Sending an older copy would
        // name a position the match has already left.
        match = test_users::move(i % 2 == 0 ? _me() : _bo->backend(), match, drop(drops[i]));
    }
    return match;
}

// Returns null if the top of the stack is not this page, so callers check the pointer first. A
// page that stays empty only gives a warning here, and the caller's own check then fails with the
// text it missed.
ConnectFourPage* TestConnectFourPage::_open() {
    _shell()->open_match(_match_id, "connect_four");
    auto* page = qobject_cast<ConnectFourPage*>(_shell()->stack().last());
    if (page && !QTest::qWaitFor([&] { return page_texts(page).size() > 3; })) {
        qWarning() << "the match page shows nothing after the wait";
    }
    return page;
}

// A failed check in a helper marks the test as failed but returns only from the helper, so the
// calling test runs on.
void TestConnectFourPage::_save_screenshot(const QString& name) const {
    QDir().mkpath(SCREENSHOT_DIR);
    QVERIFY(_window->grab().save(QDir(SCREENSHOT_DIR).filePath(name)));
}

// An empty last_drop means that the page has nothing to tell yet. playable is true only where the
// user is to move in a running match.
void TestConnectFourPage::states_data() {
    QTest::addColumn<QList<int>>("drops");
    QTest::addColumn<bool>("cancelled_by_bo");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("last_drop");
    QTest::addColumn<bool>("playable");
    QTest::newRow("my turn") << QList<int>{} << false << "Du bist am Zug"
                             << "" << true;
    QTest::newRow("their turn") << QList<int>{3} << false << "Bo ist am Zug"
                                << "Du hast in Spalte 4 geworfen." << false;
    QTest::newRow("won") << ROW_WIN << false << "Gewonnen!"
                         << "Du hast in Spalte 4 geworfen." << false;
    QTest::newRow("lost") << COLUMN_LOSS << false << "Verloren"
                          << "Bo hat in Spalte 2 geworfen." << false;
    QTest::newRow("draw") << DRAW << false << "Unentschieden"
                          << "Bo hat in Spalte 1 geworfen." << false;
    // After two drops it would be the user's turn again, so the closed columns here come from the
    // cancelling alone.
    QTest::newRow("cancelled") << QList<int>{3, 2} << true << "Bo hat die Partie abgebrochen."
                               << "Bo hat in Spalte 3 geworfen." << false;
}

// Status, last drop, the columns' names and whether they take a tap; Revanche only at the end.
void TestConnectFourPage::states() {
    QFETCH(QList<int>, drops);
    QFETCH(bool, cancelled_by_bo);
    QFETCH(QString, status);
    QFETCH(QString, last_drop);
    QFETCH(bool, playable);
    const QJsonObject match = _played(drops);
    if (cancelled_by_bo) {
        test_users::cancel_match(_bo->backend(), _match_id);
    }
    // Read from the match as it was before Bo cancelled, so a cancelled match counts as not
    // finished and must not offer Revanche.
    const bool finished = match.value("status").toString() == "finished";
    for (const bool dark : {false, true}) {
        if (dark) {
            // The guarded pointer turns null when the old shell is deleted. Waiting for that, and
            // then for a new shell with a current tab, keeps _open() from using the one about to
            // go.
            const QPointer<AppShell> light = _shell();
            _app->set_dark(true);
            QTRY_VERIFY(!light && _shell() && _shell()->current_tab() >= 0);
        }
        ConnectFourPage* page = _open();
        QVERIFY(page);
        // _open() waits only for some texts to appear, so the status needs its own wait before the
        // rest is compared.
        QTRY_VERIFY(page_texts(page).contains(status));
        const QStringList texts = page_texts(page);
        // With no drop expected the comparison turns round: no empty text may stand where the last
        // drop would be.
        QCOMPARE(texts.contains(last_drop), !last_drop.isEmpty());
        QCOMPARE(texts.contains("[Revanche]"), finished);
        const QList<QAbstractButton*> controls = columns(page);
        QCOMPARE(controls.size(), 7);
        for (int column = 0; column < 7; ++column) {
            // Six rows less the drops in this column. In ROW_WIN column 0 has two, giving "Spalte
            // 1, noch 4 frei"; in DRAW each column has six and reads "voll".
            const int free = 6 - int(std::count(drops.begin(), drops.end(), column));
            const QString state = free == 0 ? "voll" : QString("noch %1 frei").arg(free);
            QCOMPARE(controls[column]->accessibleName(), QString("Spalte %1, %2").arg(column + 1).arg(state));
            QCOMPARE(controls[column]->isEnabled(), playable && free > 0);
        }
        _save_screenshot(
            QString("connect_four_%1_%2.png")
                .arg(QString(QTest::currentDataTag()).replace(' ', '_'), dark ? "dark" : "light"));
    }
    // The first pass of the loop takes the light look for granted, so it has to be back before the
    // next row.
    _app->set_dark(false);
}

// The page is busy from the tap until the answer: the disc falls, no column takes another tap.
void TestConnectFourPage::a_tapped_column_falls_busy_until_the_answer() {
    _played({});
    ConnectFourPage* page = _open();
    QVERIFY(page);
    QTRY_VERIFY(columns(page)[3]->isEnabled());
    // Starts after the page has loaded, so only what the taps cause is counted.
    const LogCapture log;
    tap(columns(page)[3]);
    // Checked without waiting: the page must turn busy within the tap itself, before an answer can
    // arrive.
    QVERIFY(page_texts(page).contains("Dein Stein fällt …"));
    for (QAbstractButton* column : columns(page)) {
        QVERIFY(!column->isEnabled());
    }
    // A tap on a closed column must send nothing. The count of one request further down proves it,
    // once the answer is in.
    tap(columns(page)[2]);
    QTRY_VERIFY(page_texts(page).contains("Bo ist am Zug"));
    QCOMPARE(log.count(SUBMIT_REQUEST), 1);
    QCOMPARE(columns(page)[3]->accessibleName(), QString("Spalte 4, noch 5 frei"));
    QCOMPARE(announced(page), QString("Du hast in Spalte 4 geworfen."));
}

// Bo answers while the disc still falls: his drop shows once it has landed.
void TestConnectFourPage::an_answer_during_the_fall_shows_after_it() {
    _played({});
    ConnectFourPage* page = _open();
    QVERIFY(page);
    QTRY_VERIFY(columns(page)[3]->isEnabled());
    tap(columns(page)[3]);
    QJsonObject match;
    // Polls until the server has counted the drop. The assignment inside the condition keeps the
    // latest answer, which Bo's move then starts from.
    QTRY_VERIFY((match = test_users::call(_me(), MatchCalls::GET_MATCH, {{MatchCalls::MATCH_ID, _match_id}}))
                    .value("moveCount")
                    .toInt() == 1);
    // If the disc has already landed, the rest would pass without testing anything, so the test
    // fails here instead.
    QVERIFY2(page_texts(page).contains("Dein Stein fällt …"), "the server answered after the fall: no case");
    test_users::move(_bo->backend(), match, drop(3));
    QTRY_VERIFY(page_texts(page).contains("Bo hat in Spalte 4 geworfen."));
    QVERIFY(page_texts(page).contains("Du bist am Zug"));
}

// Arrows choose, Enter and Space drop into the choice, digits drop directly; a full column is no
// drop. Bo's answers come by notification and are announced.
void TestConnectFourPage::keys_choose_and_drop_and_the_moves_are_announced() {
    // Six alternating drops fill column 1 without a line, and the last is Bo's, so the user is to
    // move and has one full column to try.
    QJsonObject match = _played({0, 0, 0, 0, 0, 0});
    ConnectFourPage* page = _open();
    QVERIFY(page);
    QTRY_VERIFY(page_texts(page).contains("Du bist am Zug"));
    QTRY_VERIFY(page->hasFocus());
    const LogCapture log;
    QTest::keyClick(page, Qt::Key_1);
    QCOMPARE(log.count(SUBMIT_REQUEST), 0);

    // One step to the right ends in "Spalte 5", so the choice stood on column 4 and the digit for
    // the full column didn't move it.
    QTest::keyClick(page, Qt::Key_Right);
    QTest::keyClick(page, Qt::Key_Return);
    QTRY_VERIFY(page_texts(page).contains("Du hast in Spalte 5 geworfen."));
    QCOMPARE(announced(page), QString("Du hast in Spalte 5 geworfen."));

    // The page's drop went out without this test seeing the answer, so the match is loaded again
    // before Bo moves in it.
    match = test_users::call(_me(), MatchCalls::GET_MATCH, {{MatchCalls::MATCH_ID, _match_id}});
    test_users::move(_bo->backend(), match, drop(6));
    QTRY_COMPARE(announced(page), QString("Bo hat in Spalte 7 geworfen. Du bist am Zug."));
    // Sent to whichever widget has the focus, as a real key press would be. Digits have to work
    // from there as well as from the page itself.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_3);
    QTRY_VERIFY(page_texts(page).contains("Du hast in Spalte 3 geworfen."));

    // On a focused column the arrows move the focus along, and Space drops where it is.
    match = test_users::call(_me(), MatchCalls::GET_MATCH, {{MatchCalls::MATCH_ID, _match_id}});
    test_users::move(_bo->backend(), match, drop(6));
    // The columns open again only when Bo's drop has reached the page, and a disabled button could
    // not take the focus.
    QTRY_VERIFY(columns(page)[1]->isEnabled());
    columns(page)[2]->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
    QCOMPARE(QApplication::focusWidget(), columns(page)[1]);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QTRY_VERIFY(page_texts(page).contains("Du hast in Spalte 2 geworfen."));
    // The page's three drops and Bo's two, whose app runs in this process too.
    QCOMPARE(log.count(SUBMIT_REQUEST), 5);
    // Qt takes the focus from a widget that gets disabled. If it left the page, the next key press
    // would no longer reach the board.
    QVERIFY2(page->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == page,
             "the focus stays in the page while the columns wait");
}

// The drops put the user in the bottom row of columns 4 and 5 and Bo on top in column 4. Rows are
// read from the top, so the four empty ones come first.
void TestConnectFourPage::the_board_reads_row_by_row() {
    _played({3, 3, 4});
    ConnectFourPage* page = _open();
    QVERIFY(page);
    QTRY_VERIFY(page_texts(page).contains("Bo ist am Zug"));
    QPushButton* read = app_support::button(page, "Brett vorlesen");
    QVERIFY(read);
    tap(read);
    const QString empty = "frei, frei, frei, frei, frei, frei, frei.";
    // arg() replaces each %1 with the same text, so one argument fills all four empty rows.
    QCOMPARE(announced(page), QString("Reihe 6: %1 Reihe 5: %1 Reihe 4: %1 Reihe 3: %1 "
                                      "Reihe 2: frei, frei, frei, Bo, frei, frei, frei. "
                                      "Reihe 1: frei, frei, frei, du, du, frei, frei.")
                                  .arg(empty));
}

void TestConnectFourPage::history_lists_every_drop_and_rematch_picks_the_other() {
    _played(ROW_WIN);
    ConnectFourPage* page = _open();
    QVERIFY(page);
    QTRY_VERIFY(page_texts(page).contains("Gewonnen!"));
    tap(page->findChildren<QAbstractButton*>().at(1));  // the header's history button
    // The match page and the history on top of it.
    QTRY_COMPARE(_shell()->stack().size(), 2);
    QWidget* history = _shell()->stack().last();
    const QString me = Backend::name_of(*_me().me()) + " (du)";
    QTRY_VERIFY(page_texts(history).size() > 2);
    // The first two texts belong to the heading. The newest drop leads: number 7 is the user's
    // into column index 3, number 6 Bo's into index 2.
    QCOMPARE(page_texts(history).mid(2, 3),
             QStringList({"7. " + me + " | Spalte 4", "6. Bo | Spalte 3", "5. " + me + " | Spalte 3"}));
    // Two heading texts and one line for each of the seven drops in ROW_WIN.
    QCOMPARE(page_texts(history).size(), 2 + 7);
    _save_screenshot("connect_four_history_light.png");

    _shell()->pop();
    tap(app_support::button(page, "Revanche"));
    // pop() left only the match page, so a size of two means that the rematch page has opened.
    QTRY_COMPARE(_shell()->stack().size(), 2);
    auto* rematch = qobject_cast<NewMatchPage*>(_shell()->stack().last());
    QVERIFY(rematch);
    QCOMPARE(rematch->game_id, QString("connect_four"));
    // Only the opponent is preselected, by id; the user is not in the list.
    QCOMPARE(rematch->preselected, QStringList{_bo->id()});
}

// The id belongs to no match, so each load fails and the page has to offer the retry in both
// looks.
void TestConnectFourPage::failed_load_offers_another_try() {
    _match_id = "no-such-match";
    for (const bool dark : {false, true}) {
        if (dark) {
            const QPointer<AppShell> light = _shell();
            _app->set_dark(true);
            QTRY_VERIFY(!light && _shell() && _shell()->current_tab() >= 0);
        }
        ConnectFourPage* page = _open();
        QVERIFY(page);
        QTRY_VERIFY(page_texts(page).contains("[Erneut versuchen]"));
        // The column buttons exist even without a match, so the check is that they are hidden, not
        // that they are missing.
        QVERIFY(!columns(page).first()->isVisible());
        _save_screenshot(QString("connect_four_failed_%1.png").arg(dark ? "dark" : "light"));
    }
    // Taken from the stack again, as the pages opened in the loop are out of scope and the light
    // one went with its shell.
    ConnectFourPage* page = qobject_cast<ConnectFourPage*>(_shell()->stack().last());
    const LogCapture log;
    tap(app_support::button(page, "Erneut versuchen"));
    // The capture began after the failed loads, so the single request is the one the tap sent.
    QTRY_COMPARE(log.count(GET_MATCH_REQUEST), 1);
    _app->set_dark(false);
}

QTEST_MAIN(TestConnectFourPage)
#include "test_connect_four_page.moc"
