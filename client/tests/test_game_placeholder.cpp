// The page for games without a board, with a duel match: the server offers the game, the app's catalogue
// does not.
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "kit_support.h"
#include "log_capture.h"
#include "page_texts.h"
#include "platform/realtime_socket.h"
#include "scenes/app_window.h"
#include "scenes/games/game_placeholder_page.h"
#include "scenes/main/app_shell.h"
#include "server_fixture.h"
#include "signed_in_backend.h"
#include "test_accounts.h"
#include "test_users.h"
#include "ui/row.h"

using kit_support::tap;

namespace {

// The tests count this text in the log to tell whether a load of the match was started.
const QString GET_MATCH_REQUEST = QStringLiteral("sending POST /v1/rpc/get_match");

}  // namespace

// The server and Bo last for the whole class, while init() makes a new app, user, match and window
// for each test and each data row. No page is open when a test begins: it calls _open(), which
// uses _match_id, so a test can put another id there first.
class TestGamePlaceholder : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void init();
    void cleanup();
    void unknown_game_shows_players_moves_and_status();
    void notifications_naming_the_match_reload_data();
    void notifications_naming_the_match_reload();
    void cancelling_shows_the_cancel_text();
    void failed_load_offers_another_try();

  private:
    // Opens the match as the home tab would, and waits for its first load.
    void _open();
    AppShell* _shell() const { return qobject_cast<AppShell*>(_window->current_screen()); }
    void _save_screenshot(const QString& name) const;

    // Members are destroyed in reverse order, so the window goes before the app and Bo before the
    // server.
    ServerFixture _server;
    std::unique_ptr<kit_support::AppServices> _app;
    std::unique_ptr<test_users::User> _bo;
    std::unique_ptr<QSignalSpy> _connected;
    std::unique_ptr<AppWindow> _window;
    QString _match_id;
    // Turns null by itself when the page is deleted, for instance together with its shell.
    QPointer<GamePlaceholderPage> _page;
};

void TestGamePlaceholder::initTestCase() {
    // A skip in initTestCase() skips all tests of the class, so none runs without a server.
    if (!ServerFixture::built()) {
        QSKIP("tolvani-server is not built");
    }
    QVERIFY(_server.start());
    _bo = std::make_unique<test_users::User>(_server.config_path(), "Bo");
}

// A new signed-in user each time, with a running duel against Bo after four moves.
void TestGamePlaceholder::init() {
    _app = std::make_unique<kit_support::AppServices>(_server.config_path());
    Backend& me = _app->services().backend();
    QCOMPARE(
        QCoro::waitFor(me.register_email(unique_email(), test_accounts::PASSWORD, unique_username("anna"))),
        QString());
    test_users::befriend(me, _bo->backend());
    _match_id = test_users::create_match(me, {_bo->id()}, "duel");
    test_users::roll_duel({&me, &_bo->backend()}, _match_id, 4);

    // Made before the shell exists, so that a connection made early is not missed; cleanup() waits
    // on this spy.
    _connected = std::make_unique<QSignalSpy>(&me, &Backend::socket_connected);
    _window = std::make_unique<AppWindow>();
    _window->show_screen(new AppShell);
    _window->resize(720, 1280);
    _window->show();
    QVERIFY(QTest::qWaitForWindowExposed(_window.get()));
    QTRY_COMPARE(_shell()->current_tab(), AppShell::TAB_HOME);
}

// The shell's connection must be up before Backend goes.
void TestGamePlaceholder::cleanup() {
    QTRY_VERIFY(!_connected->isEmpty());
    _connected.reset();
    // The window holds the shell and its pages, which use the services in _app, so it goes first.
    _window.reset();
    _app.reset();
}

void TestGamePlaceholder::_open() {
    _shell()->open_match(_match_id, "duel");
    // The page opened last is at the end of the stack. The cast gives null if the match was opened
    // in another kind of page, and the next check fails.
    _page = qobject_cast<GamePlaceholderPage*>(_shell()->stack().last());
    QVERIFY(_page);
    // Two texts are there before the load ends. A loaded match adds its players and status, a
    // failed load an error and a button, so more than two texts means that the load is over either
    // way.
    QTRY_VERIFY(_page && page_texts(_page).size() > 2);
}

void TestGamePlaceholder::_save_screenshot(const QString& name) const {
    // Saving an image makes no directories, so the path has to exist first; mkpath() also succeeds
    // when it already does.
    QDir().mkpath(SCREENSHOT_DIR);
    QVERIFY(_window->grab().save(QDir(SCREENSHOT_DIR).filePath(name)));
}

// Four moves of two players: each has rolled twice, and the creator is on turn again.
void TestGamePlaceholder::unknown_game_shows_players_moves_and_status() {
    _open();
    GamePlaceholderPage* page = _page;
    // The username is made up anew for each test, so the expected row takes the name from the
    // backend.
    const QString me = Backend::name_of(*_app->services().backend().me());
    // "[]" is a button without text. Bo's row has nothing after the bar because he is not on turn,
    // and "Zug 4" counts the moves that init() made.
    QCOMPARE(page_texts(page),
             QStringList({"[]", "Partie", "Duel", "SPIELER", me + " (du) | ist dran", "Bo | ",
                          "Das Spielfeld für Duel gibt es noch nicht.\nZug 4 · läuft", "[Partie beenden]"}));
    _save_screenshot("game_placeholder_light.png");
    const QPointer<AppShell> light = _shell();
    _app->set_dark(true);
    // The change of appearance replaces the shell. The old one must be gone and the new one must
    // have a current tab before a page is opened on it; the first page went with its shell, hence
    // the second _open().
    QTRY_VERIFY(!light && _shell() && _shell()->current_tab() >= 0);
    _open();
    _save_screenshot("game_placeholder_dark.png");
    _app->set_dark(false);
}

void TestGamePlaceholder::notifications_naming_the_match_reload_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("content");  // %1: the match id
    QTest::addColumn<bool>("reloads");
    QTest::newRow("your turn") << 2 << R"({"matchId": "%1"})" << true;
    QTest::newRow("game over") << 3 << R"({"matchId": "%1"})" << true;
    QTest::newRow("another match") << 2 << R"({"matchId": "other"})" << false;
    // The right match with a code that does not reload: the id alone is not enough.
    QTest::newRow("reminder") << 5 << R"({"matchId": "%1"})" << false;
    // Empty content names no match, so even a code that can reload does nothing.
    QTest::newRow("no content") << 2 << "" << false;
    // Valid JSON, but an array and not an object, so there is no matchId to read.
    QTest::newRow("not a record") << 3 << "[1]" << false;
}

// A load logs its call when it starts, in the same step as the notification.
void TestGamePlaceholder::notifications_naming_the_match_reload() {
    QFETCH(int, code);
    QFETCH(QString, content);
    QFETCH(bool, reloads);
    _open();
    // Starts after _open(), so the page's first load is not counted.
    const LogCapture log;
    // Only contents with a place for the id go through arg(), which would log a warning for the
    // others. The count can be compared right after the emit, without waiting, because a load
    // would already have been logged.
    emit _app->services().backend().notification_received(
        {.code = code, .content = content.contains("%1") ? content.arg(_match_id) : content});
    QCOMPARE(log.count(GET_MATCH_REQUEST), reloads ? 1 : 0);
}

void TestGamePlaceholder::cancelling_shows_the_cancel_text() {
    _open();
    GamePlaceholderPage* page = _page;
    QPushButton* cancel = nullptr;
    // The button is found by its text; without a match the pointer stays null and the check below
    // fails.
    for (QPushButton* button : page->findChildren<QPushButton*>()) {
        if (button->text() == "Partie beenden") {
            cancel = button;
        }
    }
    QVERIFY(cancel);
    // The first tap only makes the button ask "Wirklich beenden? Nochmal tippen"; the second one
    // cancels the match.
    tap(cancel);
    tap(cancel);

    QTRY_VERIFY(page_texts(page).contains("Du hast die Partie abgebrochen."));
    const QStringList texts = page_texts(page);
    // The move count stays at 4, and only the state changes from "läuft" to "abgebrochen".
    QVERIFY(texts.contains("Das Spielfeld für Duel gibt es noch nicht.\nZug 4 · abgebrochen"));
    // The button must be gone under both of its texts, the plain one and the question.
    QVERIFY(!texts.contains("[Partie beenden]"));
    QVERIFY(!texts.contains("[Wirklich beenden? Nochmal tippen]"));
}

void TestGamePlaceholder::failed_load_offers_another_try() {
    // Replaces the id from init() with one the server does not have, so the load in _open() fails.
    _match_id = "no-such-match";
    _open();
    const QStringList texts = page_texts(_page);
    // After the two texts that are there from the start come exactly an error and the retry
    // button. The wording of the error is left open; it only must not be empty.
    QCOMPARE(texts.mid(2).size(), 2);
    QVERIFY(!texts[2].isEmpty());
    QCOMPARE(texts[3], QString("[Erneut versuchen]"));

    const LogCapture log;
    // The retry button comes after the one at the top of the page, so it is the last one found.
    QPushButton* again = _page->findChildren<QPushButton*>().last();
    tap(again);
    QCOMPARE(log.count(GET_MATCH_REQUEST), 1);
}

QTEST_MAIN(TestGamePlaceholder)
#include "test_game_placeholder.moc"
