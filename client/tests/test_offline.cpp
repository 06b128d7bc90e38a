// The app while its server is stopped and started under it: what was on screen stays with the
// connection banner over it, presence is not claimed, and what was missed loads once the server is
// back.
#include <QAbstractButton>
#include <QApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "kit_support.h"
#include "page_texts.h"
#include "scenes/games/dice/dice_game.h"
#include "scenes/games/dice/dice_tray.h"
#include "scenes/games/dice/die_button.h"
#include "scenes/games/dice/sheet_row.h"
#include "scenes/main/app_shell.h"
#include "scenes/pages/new_match_page.h"
#include "server_fixture.h"
#include "signed_in_app.h"
#include "test_accounts.h"
#include "test_users.h"
#include "ui/app_look.h"
#include "ui/avatar.h"

using kit_support::tap;

namespace {

constexpr int WAIT_MS = 15000;

QWidget* banner(const AppShell* shell) {
    return shell->findChild<QWidget*>("ConnectionBanner");
}

bool banner_shows(const AppShell* shell) {
    return banner(shell)->isVisible();
}

// The signed-in user's avatar in the header, once the account is known.
bool header_avatar_shows(const AppShell* shell) {
    return shell->findChild<QWidget*>("HeaderAvatar")->findChild<Avatar*>() != nullptr;
}

// The row of the user's solo match on the home tab.
bool shows_solo_match(const QWidget* home) {
    const QStringList texts = page_texts(home);
    return std::any_of(texts.begin(), texts.end(),
                       [](const QString& text) { return text.startsWith("Dice · allein | Du bist dran"); });
}

// The controls of a page that act on the server: the columns of four in a row, the chat's send and
// the new match's start buttons.
QList<QWidget*> server_controls(const QWidget* page) {
    static const QStringList starts = {"Spalte ", "Senden", "Allein spielen", "Partie mit"};
    QList<QWidget*> found;
    for (QAbstractButton* button : page->findChildren<QAbstractButton*>()) {
        const QString name = button->accessibleName().isEmpty() ? button->text() : button->accessibleName();
        if (button->isVisibleTo(page) &&
            std::any_of(starts.begin(), starts.end(),
                        [&name](const QString& start) { return name.startsWith(start); })) {
            found.append(button);
        }
    }
    return found;
}

bool all_enabled(const QList<QWidget*>& controls) {
    return std::all_of(controls.begin(), controls.end(),
                       [](const QWidget* control) { return control->isEnabled(); });
}

bool none_enabled(const QList<QWidget*>& controls) {
    return std::none_of(controls.begin(), controls.end(),
                        [](const QWidget* control) { return control->isEnabled(); });
}

}  // namespace

class TestOffline : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void cleanup();
    void starting_while_the_server_is_down_fills_in_the_account_once_it_is_back();
    void a_drop_keeps_the_home_tab_on_screen_data();
    void a_drop_keeps_the_home_tab_on_screen();
    void a_drop_keeps_the_dice_board_read_only_data();
    void a_drop_keeps_the_dice_board_read_only();
    void controls_that_need_the_server_are_read_only_while_down_data();
    void controls_that_need_the_server_are_read_only_while_down();
    void presence_is_not_claimed_while_the_connection_is_down();
    void a_user_lookup_that_failed_is_asked_again();

  private:
    // Stops the server and waits until the app has noticed.
    void _drop(AppShell* shell);
    // Starts the server again and ends the app's reconnection wait early.
    void _come_back(Backend& backend);

    ServerFixture _server;
};

void TestOffline::initTestCase() {
    if (!ServerFixture::built()) {
        QSKIP("tolvani-server is not built");
    }
    QVERIFY(_server.start());
}

// A test that failed midway leaves the server running for the next.
void TestOffline::cleanup() {
    if (!_server.running()) {
        QVERIFY(_server.start());
    }
}

void TestOffline::_drop(AppShell* shell) {
    _server.stop();
    QTRY_VERIFY_WITH_TIMEOUT(banner_shows(shell), WAIT_MS);
    QCOMPARE(banner(shell)->accessibleName(), AppShell::CONNECTION_LOST);
}

void TestOffline::_come_back(Backend& backend) {
    QVERIFY(_server.start());
    backend.reconnect_timer().start(0);
}

// The header avatar, the profile and the username on the friends tab all need the account, which
// start-up could not load.
void TestOffline::starting_while_the_server_is_down_fills_in_the_account_once_it_is_back() {
    TestDevice device;
    QTemporaryDir dir;
    test_accounts::register_stored(_server.config_path(), dir.path(), "offline_start");
    _server.stop();
    Services services(device, _server.config_path(), dir.path(), &AppLook::apply);
    AppWindow window;
    window.show_screen(new AppShell);
    window.resize(720, 1280);
    window.show();
    auto* shell = qobject_cast<AppShell*>(window.current_screen());
    QTRY_COMPARE(shell->current_tab(), AppShell::TAB_HOME);
    QTRY_VERIFY_WITH_TIMEOUT(banner_shows(shell), WAIT_MS);
    QVERIFY(!header_avatar_shows(shell));
    Page* home = shell->tab_pages()[AppShell::TAB_HOME];
    // Nothing loaded yet: the page's own unreachable state.
    QTRY_VERIFY(app_support::button(home, "Erneut versuchen"));

    _come_back(services.backend());
    QTRY_VERIFY_WITH_TIMEOUT(!banner_shows(shell), WAIT_MS);
    QTRY_VERIFY(header_avatar_shows(shell));
    QTRY_VERIFY(!app_support::button(home, "Erneut versuchen"));
    // The friends tab, loaded in the background at start, loaded again with the account.
    Page* friends = shell->tab_pages()[AppShell::TAB_FRIENDS];
    QTRY_VERIFY(page_texts(friends).contains("Dein Nutzername: @offline_start | Antippen zum Kopieren"));
    shell->show_tab(AppShell::TAB_PROFILE);
    Page* profile = shell->tab_pages()[AppShell::TAB_PROFILE];
    QTRY_VERIFY(!widgets_showing(profile, services.backend().me()->email).isEmpty());
}

void TestOffline::a_drop_keeps_the_home_tab_on_screen_data() {
    QTest::addColumn<QString>("appearance");
    QTest::newRow("light") << "light";
    QTest::newRow("dark") << "dark";
}

void TestOffline::a_drop_keeps_the_home_tab_on_screen() {
    QFETCH(QString, appearance);
    SignedInApp app(_server.config_path(), {.appearance = appearance});
    QVERIFY(app.wait_for_socket());
    test_users::create_match(app.backend(), {});
    AppShell* shell = app.shell();
    shell->show_tab(AppShell::TAB_HOME);
    Page* home = shell->tab_pages()[AppShell::TAB_HOME];
    QTRY_VERIFY(shows_solo_match(home));

    _drop(shell);
    // A reload that fails, here by a tap on the selected tab, keeps the lists.
    shell->show_tab(AppShell::TAB_HOME);
    QTRY_VERIFY(home->load_missed());
    QVERIFY(shows_solo_match(home));
    QVERIFY(!app_support::button(home, "Erneut versuchen"));
    QVERIFY(app.save_screenshot(SCREENSHOT_DIR, QString("offline_banner_%1.png").arg(appearance)));

    _come_back(app.backend());
    QTRY_VERIFY_WITH_TIMEOUT(!banner_shows(shell), WAIT_MS);
    QTRY_VERIFY(!home->load_missed());
    QVERIFY(shows_solo_match(home));
}

// While the connection is down the roll, the score and the dice are read-only, also when the page
// shows its tray anew after a roll by key that failed; the board and the players stay, and the page
// plays on once the server is back.
void TestOffline::a_drop_keeps_the_dice_board_read_only_data() {
    a_drop_keeps_the_home_tab_on_screen_data();
}

void TestOffline::a_drop_keeps_the_dice_board_read_only() {
    QFETCH(QString, appearance);
    SignedInApp app(_server.config_path(), {.appearance = appearance});
    QVERIFY(app.wait_for_socket());
    test_users::User anna(_server.config_path(), "Anna");
    test_users::befriend(app.backend(), anna.backend());
    const QString match_id = test_users::create_match(app.backend(), {anna.id()});
    QVERIFY(QTest::qWaitForWindowActive(&app.window()));
    AppShell* shell = app.shell();
    shell->open_match(match_id, "dice");
    auto* page = qobject_cast<DiceGamePage*>(shell->stack().last());
    auto* tray = page->findChild<DiceTray*>();
    QTRY_VERIFY(app_support::button(page, "Würfeln"));
    QVERIFY(app_support::tap_in_view(tray->roll_button()));
    QTRY_VERIFY_WITH_TIMEOUT(app_support::button(page, "Würfeln (2)"), WAIT_MS);
    const QList<SheetRow*> rows = page->findChildren<SheetRow*>();
    tap(*std::find_if(rows.begin(), rows.end(), [](const SheetRow* row) { return row->selectable(); }));
    QList<QWidget*> controls = {tray->roll_button(), tray->score_button()};
    controls.append({tray->dice().begin(), tray->dice().end()});
    QTRY_VERIFY(all_enabled(controls));
    QVERIFY(!widgets_showing(page, "Anna").isEmpty());
    // The screenshot shows the players rather than the toast of the friendship.
    QTRY_VERIFY_WITH_TIMEOUT(app_support::toast_text(shell).isEmpty(), WAIT_MS);

    _drop(shell);
    QVERIFY(none_enabled(controls));
    QVERIFY(app.save_screenshot(SCREENSHOT_DIR, QString("offline_dice_%1.png").arg(appearance)));
    // Holding a die by key shows the tray anew, with the controls the page would enable.
    page->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_1);
    QVERIFY(none_enabled(controls));
    // A roll by key fails, and so does the reload after it; the board and the players stay.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_R);
    QTRY_VERIFY_WITH_TIMEOUT(!app_support::toast_text(shell).isEmpty(), WAIT_MS);
    QTRY_VERIFY(page->load_missed());
    QVERIFY(none_enabled(controls));
    QVERIFY(!app_support::button(page, "Erneut versuchen"));
    QVERIFY(app_support::button(page, "Würfeln (2)"));
    QVERIFY(!page->findChildren<SheetRow*>().isEmpty());
    QVERIFY(!widgets_showing(page, "Anna").isEmpty());

    _come_back(app.backend());
    QTRY_VERIFY_WITH_TIMEOUT(!banner_shows(shell), WAIT_MS);
    QTRY_VERIFY(all_enabled(controls.mid(2)) && tray->roll_button()->isEnabled());
    // The failed roll dropped the picked row, so the page keeps the score button disabled.
    QVERIFY(!tray->score_button()->isEnabled());
    QVERIFY(app_support::tap_in_view(tray->roll_button()));
    QTRY_VERIFY_WITH_TIMEOUT(app_support::button(page, "Würfeln (1)"), WAIT_MS);
}

void TestOffline::controls_that_need_the_server_are_read_only_while_down_data() {
    QTest::addColumn<QString>("page");
    QTest::newRow("four in a row") << "connect_four";
    QTest::newRow("chat") << "chat";
    QTest::newRow("new match") << "new_match";
}

// What the page shows stays as it was; only what would fail is disabled, and enabled again after.
void TestOffline::controls_that_need_the_server_are_read_only_while_down() {
    QFETCH(QString, page);
    SignedInApp app(_server.config_path());
    QVERIFY(app.wait_for_socket());
    test_users::User anna(_server.config_path(), "Anna");
    test_users::befriend(app.backend(), anna.backend());
    AppShell* shell = app.shell();
    if (page == "connect_four") {
        shell->open_match(test_users::create_match(app.backend(), {anna.id()}, "connect_four"), page);
    } else if (page == "chat") {
        shell->open_chat(*anna.backend().me());
    } else {
        auto* new_match = new NewMatchPage;
        new_match->game_id = "dice";
        new_match->preselected = {anna.id()};
        shell->push(new_match);
    }
    Page* shown = shell->stack().last();
    QTRY_VERIFY(!server_controls(shown).isEmpty());
    const QList<QWidget*> controls = server_controls(shown);
    QTRY_VERIFY_WITH_TIMEOUT(all_enabled(controls), WAIT_MS);
    const QStringList texts = page_texts(shown);

    _drop(shell);
    QVERIFY(none_enabled(controls));
    QCOMPARE(page_texts(shown), texts);

    _come_back(app.backend());
    QTRY_VERIFY_WITH_TIMEOUT(!banner_shows(shell), WAIT_MS);
    QTRY_VERIFY_WITH_TIMEOUT(all_enabled(controls), WAIT_MS);
}

// Anna is online while both are connected; while the app's connection is down it cannot know.
void TestOffline::presence_is_not_claimed_while_the_connection_is_down() {
    SignedInApp app(_server.config_path());
    QVERIFY(app.wait_for_socket());
    test_users::User anna(_server.config_path(), "Anna");
    test_users::befriend(app.backend(), anna.backend());
    QVERIFY(QCoro::waitFor(anna.backend().connect_socket()));
    // The server takes note of her connection in the background.
    QTRY_VERIFY(QCoro::waitFor(app.backend().list_friends()).friends.value(0).online);
    AppShell* shell = app.shell();
    shell->show_tab(AppShell::TAB_FRIENDS);
    Page* friends = shell->tab_pages()[AppShell::TAB_FRIENDS];
    QTRY_VERIFY_WITH_TIMEOUT(page_texts(friends).contains("Anna | online"), WAIT_MS);
    auto online_dots = [friends] {
        int dots = 0;
        for (const Avatar* avatar : friends->findChildren<Avatar*>()) {
            dots += avatar->online() ? 1 : 0;
        }
        return dots;
    };
    QCOMPARE(online_dots(), 1);

    _drop(shell);
    QVERIFY(page_texts(friends).contains("Anna | @" + anna.backend().me()->username));
    QCOMPARE(online_dots(), 0);

    // Anna first, so that she is online when the app's reconnection reloads the list.
    QVERIFY(_server.start());
    QSignalSpy anna_back(&anna.backend(), &Backend::socket_connected);
    anna.backend().reconnect_timer().start(0);
    QTRY_VERIFY_WITH_TIMEOUT(!anna_back.isEmpty(), WAIT_MS);
    QTRY_VERIFY(QCoro::waitFor(app.backend().list_friends()).friends.value(0).online);
    app.backend().reconnect_timer().start(0);
    QTRY_VERIFY_WITH_TIMEOUT(!banner_shows(shell), WAIT_MS);
    QTRY_VERIFY_WITH_TIMEOUT(page_texts(friends).contains("Anna | online"), WAIT_MS);
    QCOMPARE(online_dots(), 1);
}

// A lookup made while the server is away answers the placeholder but caches nothing, so the next
// lookup finds the live player; an account that is gone for good is cached as gone.
void TestOffline::a_user_lookup_that_failed_is_asked_again() {
    test_users::User me(_server.config_path(), "Ich");
    test_users::User anna(_server.config_path(), "Anna");
    const QString unknown = "00000000-0000-4000-8000-000000000000";
    _server.stop();
    QCOMPARE(QCoro::waitFor(me.backend().get_users({anna.id()})).value(anna.id()).display_name,
             Backend::DELETED_ACCOUNT_NAME);
    QVERIFY(!me.backend().knows_user(anna.id()));

    QVERIFY(_server.start());
    const QHash<QString, UserRecord> found = QCoro::waitFor(me.backend().get_users({anna.id(), unknown}));
    QCOMPARE(found.value(anna.id()).display_name, "Anna");
    QCOMPARE(found.value(unknown).display_name, Backend::DELETED_ACCOUNT_NAME);
    QVERIFY(me.backend().knows_user(unknown));
}

QTEST_MAIN(TestOffline)
#include "test_offline.moc"
