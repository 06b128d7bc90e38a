// Desktop notifications through a stand-in of the desktop's notification service on a private
// session bus, and notices inside the app, for two people on a real server.
#include <QGraphicsOpacityEffect>
#include <QJsonArray>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

#include "notification_stand_in.h"
#include "scenes/games/turn_clock.h"
#include "scenes/main/app_shell.h"
#include "scenes/pages/chat_page.h"
#include "server_fixture.h"
#include "server_storage.h"
#include "services/alerts.h"
#include "signed_in_app.h"
#include "test_users.h"
#include "ui/row.h"

using test_users::User;

namespace {

constexpr int WAIT_MS = 15000;

}  // namespace

class TestNotifications : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void init();
    void cleanup();
    void in_the_background_one_per_chat_and_none_for_the_open_one();
    void a_click_opens_the_match_of_a_challenge_and_its_turn();
    void in_front_a_notice_that_opens_its_page();
    void screenshots_of_the_clock_the_nudge_and_a_notice_data();
    void screenshots_of_the_clock_the_nudge_and_a_notice();

  private:
    AppShell* _shell() const { return _ben->shell(); }
    Page* _top() const;
    void _minimise();
    // The notifications shown so far with that title.
    QList<NotificationStandIn::Shown> _shown(const QString& title) const;

    ServerFixture _server;
    std::unique_ptr<NotificationStandIn> _desktop;
    std::unique_ptr<SignedInApp> _ben;
    std::unique_ptr<User> _anna;
};

// The test runs on a session bus of its own (dbus-run-session), so the stand-in is the only service.
void TestNotifications::initTestCase() {
    if (!ServerFixture::built()) {
        QSKIP("tolvani-server is not built");
    }
    QVERIFY(_server.start());
    _desktop = std::make_unique<NotificationStandIn>();
    QVERIFY(_desktop->registered());
}

void TestNotifications::init() {
    _desktop->shown.clear();
    _ben = std::make_unique<SignedInApp>(_server.config_path());
    QVERIFY(_ben->wait_for_socket());
    _anna = std::make_unique<User>(_server.config_path(), "Anna");
    test_users::befriend(_ben->backend(), _anna->backend());
}

void TestNotifications::cleanup() {
    _ben.reset();
    _anna.reset();
}

Page* TestNotifications::_top() const {
    return _shell()->stack().isEmpty() ? _shell()->tab_pages()[_shell()->current_tab()]
                                       : _shell()->stack().last();
}

void TestNotifications::_minimise() {
    _ben->window().showMinimized();
    QTRY_VERIFY(_ben->window().isMinimized());
}

QList<NotificationStandIn::Shown> TestNotifications::_shown(const QString& title) const {
    QList<NotificationStandIn::Shown> found;
    for (const NotificationStandIn::Shown& shown : _desktop->shown) {
        if (shown.title == title) {
            found.append(shown);
        }
    }
    return found;
}

// The second message replaces the first one's notification; a message into the chat that is open
// shows none, even with the window in the background; a click brings the window up on the chat.
void TestNotifications::in_the_background_one_per_chat_and_none_for_the_open_one() {
    _minimise();
    test_users::send_messages(_anna->backend(), _ben->backend().user_id(), {"Hallo Ben\nWie geht's?"});
    QTRY_COMPARE_WITH_TIMEOUT(_shown("Anna").size(), 1, WAIT_MS);
    QCOMPARE(_shown("Anna")[0].body, "Hallo Ben");
    QCOMPARE(_shown("Anna")[0].replaces_id, 0u);

    test_users::send_messages(_anna->backend(), _ben->backend().user_id(), {"Noch da?"});
    QTRY_COMPARE_WITH_TIMEOUT(_shown("Anna").size(), 2, WAIT_MS);
    QCOMPARE(_shown("Anna")[1].body, "Noch da?");
    QCOMPARE(_shown("Anna")[1].replaces_id, _shown("Anna")[0].id);

    _desktop->click(_shown("Anna")[1].id);
    QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<ChatPage*>(_top()), WAIT_MS);
    QCOMPARE(qobject_cast<ChatPage*>(_top())->other.id, _anna->id());
    QVERIFY(!_ben->window().isMinimized());

    // The open chat stays the top page while the window goes to the background again.
    _minimise();
    test_users::send_messages(_anna->backend(), _ben->backend().user_id(), {"Schön, dass du liest"});
    // What comes after it shows that the message was handled without a notification of its own.
    test_users::create_match(_anna->backend(), {_ben->backend().user_id()});
    QTRY_COMPARE_WITH_TIMEOUT(_shown("Neue Partie").size(), 1, WAIT_MS);
    QCOMPARE(_shown("Anna").size(), 2);
}

// The turn that follows a challenge replaces its notification, since both are about one match; the
// click opens that match.
void TestNotifications::a_click_opens_the_match_of_a_challenge_and_its_turn() {
    _minimise();
    const QString match_id = test_users::create_match(_anna->backend(), {_ben->backend().user_id()});
    QTRY_COMPARE_WITH_TIMEOUT(_shown("Neue Partie").size(), 1, WAIT_MS);
    QCOMPARE(_shown("Neue Partie")[0].body, "Anna fordert dich zu einer Partie heraus.");
    test_users::play_turn(_anna->backend(), match_id);
    QTRY_COMPARE_WITH_TIMEOUT(_shown("Du bist dran").size(), 1, WAIT_MS);
    QCOMPARE(_shown("Du bist dran")[0].body, "Anna hat gezogen.");
    QCOMPARE(_shown("Du bist dran")[0].replaces_id, _shown("Neue Partie")[0].id);

    _desktop->click(_shown("Du bist dran")[0].id);
    QTRY_COMPARE_WITH_TIMEOUT(_top()->topic, Alerts::match_topic(match_id), WAIT_MS);
    QVERIFY(!_ben->window().isMinimized());
}

// With the window in front nothing goes to the desktop; a notice names the challenge, and tapping it
// opens the match over the chat the user was in.
void TestNotifications::in_front_a_notice_that_opens_its_page() {
    _ben->window().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&_ben->window()));
    _shell()->open_chat(UserRecord{.id = _anna->id(), .display_name = "Anna"});
    const QString match_id = test_users::create_match(_anna->backend(), {_ben->backend().user_id()});
    auto* toast = _shell()->findChild<QLabel*>("ToastLabel");
    QTRY_COMPARE_WITH_TIMEOUT(toast->text(), QString("Anna fordert dich zu einer Partie heraus."), WAIT_MS);
    QVERIFY(toast->isVisible());
    QVERIFY(_desktop->shown.isEmpty());

    QTest::mouseClick(toast->parentWidget(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(_top()->topic, Alerts::match_topic(match_id), WAIT_MS);
    QVERIFY(_desktop->shown.isEmpty());
}

void TestNotifications::screenshots_of_the_clock_the_nudge_and_a_notice_data() {
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

// Ben waits on Anna in a match of 24 hours per turn, 13 hours into her turn: the match page offers
// the nudge beside the clock, the home row shows the clock, and a message brings a notice.
void TestNotifications::screenshots_of_the_clock_the_nudge_and_a_notice() {
    QFETCH(bool, dark);
    if (dark) {
        _ben->set_dark(true);
    }
    const QString look = dark ? "dark" : "light";
    Backend& ben = _ben->backend();
    QJsonObject payload{{"gameId", "dice"}, {"opponents", QJsonArray{_anna->id()}}, {"turnHours", 24}};
    const QString match_id = test_users::call(ben, "create_match", payload).value("matchId").toString();
    test_users::play_turn(ben, match_id);
    constexpr qint64 HOURS_13_MS = 13 * 3600 * 1000;
    ServerStorage(_server.database_path())
        .execute(
            QString("UPDATE matches SET turn_started_at = turn_started_at - %1, updated_at = updated_at - %1 "
                    "WHERE id = '%2'")
                .arg(HOURS_13_MS)
                .arg(match_id));

    _shell()->open_match(match_id, "dice");
    auto* clock = _top()->findChild<TurnClock*>();
    QTRY_VERIFY_WITH_TIMEOUT(clock && !clock->isHidden(), WAIT_MS);
    QPushButton* nudge = clock->findChild<QPushButton*>();
    QTRY_VERIFY(nudge->isEnabled());
    QCOMPARE(clock->findChild<QLabel*>()->text(), QString("Noch 10 Stunden"));
    QVERIFY(_ben->save_screenshot(SCREENSHOT_DIR, "match_clock_nudge_" + look + ".png"));

    _shell()->pop();
    const auto home_shows_clock = [this] {
        for (const Row* row : _shell()->tab_pages()[AppShell::TAB_HOME]->findChildren<Row*>()) {
            if (row->subtitle().contains("Noch 10 Stunden")) {
                return true;
            }
        }
        return false;
    };
    _shell()->show_tab(AppShell::TAB_HOME);
    QTRY_VERIFY_WITH_TIMEOUT(home_shows_clock(), WAIT_MS);
    QVERIFY(_ben->save_screenshot(SCREENSHOT_DIR, "home_clock_" + look + ".png"));

    _ben->window().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&_ben->window()));
    test_users::send_messages(_anna->backend(), ben.user_id(), {"Bin gleich dran!"});
    auto* toast = _shell()->findChild<QLabel*>("ToastLabel");
    QTRY_COMPARE_WITH_TIMEOUT(toast->text(), QString("Anna: Bin gleich dran!"), WAIT_MS);
    const auto* fade = qobject_cast<const QGraphicsOpacityEffect*>(toast->parentWidget()->graphicsEffect());
    QTRY_COMPARE(fade->opacity(), 1.0);
    QVERIFY(_ben->save_screenshot(SCREENSHOT_DIR, "notice_toast_" + look + ".png"));
}

QTEST_MAIN(TestNotifications)
#include "test_notifications.moc"
