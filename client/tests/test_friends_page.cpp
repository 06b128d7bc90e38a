// The friends tab in the real shell, against a real tolvani-server, with requests and friendships
// that other users make through the API.
#include <QAbstractButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include "kit_support.h"
#include "page_texts.h"
#include "scenes/main/app_shell.h"
#include "scenes/main/tab_button.h"
#include "scenes/pages/add_friend_page.h"
#include "scenes/pages/friend_page.h"
#include "scenes/pages/friends_page.h"
#include "server_fixture.h"
#include "signed_in_app.h"
#include "test_users.h"
#include "ui/row.h"

using kit_support::tap;
using test_users::User;

namespace {

const QString NO_FRIENDS_TEXT = "Noch keine Freunde. Füge jemanden über den Nutzernamen hinzu.";

}  // namespace

class TestFriendsPage : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void cleanup();
    void no_friends_and_no_requests();
    void requests_friends_and_sent_requests();
    void a_request_arrives_while_shown();
    void answering_a_request_data();
    void answering_a_request();
    void the_username_row_copies_the_bare_name();
    void only_the_latest_load_shows();
    void a_failed_load_keeps_the_card_and_the_badge();

  private:
    void _sign_in(ServerFixture& server);
    AppShell* _shell() const { return _app->shell(); }
    FriendsPage* _page() const {
        return qobject_cast<FriendsPage*>(_shell()->tab_pages()[AppShell::TAB_FRIENDS]);
    }
    Backend& _me() { return _app->backend(); }
    // Shows the tab and waits for its first load.
    void _open_tab();
    QStringList _texts() const { return page_texts(_page()); }
    QStringList _card_texts() const;
    Row* _row(const QString& title) const;
    QLabel* _tab_badge() const;
    // Lays out what a load has just built, then taps it.
    static void _tap(const std::function<QWidget*()>& find);

    ServerFixture _server;
    std::unique_ptr<SignedInApp> _app;
};

void TestFriendsPage::initTestCase() {
    if (!ServerFixture::built()) {
        QSKIP("tolvani-server is not built");
    }
    QVERIFY(_server.start());
}

void TestFriendsPage::cleanup() {
    _app.reset();
}

void TestFriendsPage::_sign_in(ServerFixture& server) {
    _app = std::make_unique<SignedInApp>(server.config_path());
}

void TestFriendsPage::_open_tab() {
    const QSignalSpy badge(_page(), &Page::badge_changed);
    _shell()->show_tab(AppShell::TAB_FRIENDS);
    QTRY_VERIFY(!badge.isEmpty());
}

QStringList TestFriendsPage::_card_texts() const {
    return {"Freund hinzufügen | ",
            "Dein Nutzername: @" + _app->backend().me()->username + " | Antippen zum Kopieren"};
}

Row* TestFriendsPage::_row(const QString& title) const {
    for (QWidget* widget : widgets_showing(_page(), title)) {
        auto* row = qobject_cast<Row*>(widget);
        if (row && row->title() == title) {
            return row;
        }
    }
    return nullptr;
}

QLabel* TestFriendsPage::_tab_badge() const {
    return _shell()->findChildren<TabButton*>()[AppShell::TAB_FRIENDS]->findChild<QLabel*>();
}

void TestFriendsPage::_tap(const std::function<QWidget*()>& find) {
    app_support::settle_layouts();
    QWidget* widget = find();
    QVERIFY(widget);
    tap(widget);
}

// Also the header of the tab, and the add row pushing the add page.
void TestFriendsPage::no_friends_and_no_requests() {
    _sign_in(_server);
    _open_tab();
    QCOMPARE(_shell()->findChild<QLabel*>("HeaderTitle")->text(), QString("Freunde"));
    QCOMPARE(_texts(), _card_texts() + QStringList({"FREUNDE (0)", NO_FRIENDS_TEXT}));
    QVERIFY(!_tab_badge()->isVisible());

    _tap([&] { return _row("Freund hinzufügen"); });
    QCOMPARE(_shell()->stack().size(), 1);
    QVERIFY(qobject_cast<AddFriendPage*>(_shell()->stack().last()));
    _shell()->pop();
    _tap([&] { return _shell()->findChild<QWidget*>("HeaderAction")->findChild<QAbstractButton*>(); });
    QVERIFY(qobject_cast<AddFriendPage*>(_shell()->stack().last()));
}

// Two received requests, an online and an offline friend, a sent request and a blocked user; the
// screenshots of the tab; the friend row's taps.
void TestFriendsPage::requests_friends_and_sent_requests() {
    _sign_in(_server);
    User anna(_server.config_path(), "Anna");
    User ben(_server.config_path(), "Ben");
    User cem(_server.config_path(), "Cem");
    User dora(_server.config_path(), "Dora");
    User emil(_server.config_path(), "Emil");
    User finn(_server.config_path(), "Finn");
    test_users::befriend(_me(), anna.backend());
    test_users::befriend(_me(), dora.backend());
    test_users::send_request(cem.backend(), _me());
    test_users::send_request(ben.backend(), _me());
    test_users::send_request(_me(), emil.backend());
    test_users::send_request(finn.backend(), _me());
    test_users::block(_me(), _server.port(), finn.id());
    QVERIFY(QCoro::waitFor(anna.backend().connect_socket()));
    QTRY_VERIFY(QCoro::waitFor(_me().list_friends()).friends.first().online);
    _open_tab();

    const QString dora_name = "@" + dora.backend().me()->username;
    const QString emil_name = "@" + emil.backend().me()->username;
    QCOMPARE(_texts(), _card_texts() + QStringList({
                                           "ANFRAGEN (2)",
                                           "Ben | möchte mit dir befreundet sein",
                                           "Cem | möchte mit dir befreundet sein",
                                           "FREUNDE (2)",
                                           "Anna | online",
                                           "Dora | " + dora_name,
                                           "GESENDETE ANFRAGEN",
                                           "Emil | " + emil_name + " · wartet auf Antwort",
                                       }));
    QCOMPARE(_tab_badge()->text(), QString("2"));
    QVERIFY(_tab_badge()->isVisible());
    app_support::settle_layouts();
    QVERIFY(_app->save_screenshot(SCREENSHOT_DIR, "friends_light.png"));
    const QPointer<AppShell> light = _shell();
    _app->services().settings().set_appearance("dark");
    QTRY_VERIFY(!light && _texts().size() == 10);
    app_support::settle_layouts();
    QVERIFY(_app->save_screenshot(SCREENSHOT_DIR, "friends_dark.png"));

    _tap([&] { return _row("Anna"); });
    QCOMPARE(_shell()->stack().size(), 1);
    auto* friend_page = qobject_cast<FriendPage*>(_shell()->stack().last());
    QVERIFY(friend_page);
    QCOMPARE(friend_page->friend_user.id, anna.id());
    QVERIFY(friend_page->friend_user.online);

    _shell()->show_tab(AppShell::TAB_FRIENDS);
    // Two games for several players: the challenge asks for the game on the games tab.
    _tap([&] { return _row("Dora")->findChildren<QAbstractButton*>().last(); });
    QCOMPARE(_shell()->stack().size(), 0);
    QCOMPARE(_shell()->current_tab(), AppShell::TAB_GAMES);
}

// The request reaches the app as a notification, which reloads the tab.
void TestFriendsPage::a_request_arrives_while_shown() {
    _sign_in(_server);
    _open_tab();
    QVERIFY(_app->wait_for_socket());
    User anna(_server.config_path(), "Anna");
    test_users::send_request(anna.backend(), _me());
    QTRY_VERIFY(_texts().contains("Anna | möchte mit dir befreundet sein"));
    QCOMPARE(_tab_badge()->text(), QString("1"));
}

void TestFriendsPage::answering_a_request_data() {
    QTest::addColumn<bool>("received");  // else sent by me
    QTest::addColumn<int>("button");     // index among the row's buttons
    QTest::addColumn<QString>("toast");
    QTest::addColumn<QStringList>("after");
    QTest::newRow("accept") << true << 1 << "Ihr seid jetzt befreundet"
                            << QStringList({"FREUNDE (1)", "Anna | @{anna}"});
    QTest::newRow("decline") << true << 0 << "Anfrage abgelehnt"
                             << QStringList({"FREUNDE (0)", NO_FRIENDS_TEXT});
    QTest::newRow("withdraw") << false << 0 << "Anfrage zurückgezogen"
                              << QStringList({"FREUNDE (0)", NO_FRIENDS_TEXT});
}

void TestFriendsPage::answering_a_request() {
    QFETCH(bool, received);
    QFETCH(int, button);
    QFETCH(QString, toast);
    QFETCH(QStringList, after);
    _sign_in(_server);
    User anna(_server.config_path(), "Anna");
    if (received) {
        test_users::send_request(anna.backend(), _me());
    } else {
        test_users::send_request(_me(), anna.backend());
    }
    _open_tab();
    QVERIFY(_row("Anna"));

    _tap([&] { return _row("Anna")->findChildren<QAbstractButton*>().value(button); });
    QTRY_COMPARE(app_support::toast_text(_shell()), toast);
    after.replaceInStrings("{anna}", anna.backend().me()->username);
    QTRY_COMPARE(_texts(), _card_texts() + after);
    QVERIFY(!_tab_badge()->isVisible());
}

void TestFriendsPage::the_username_row_copies_the_bare_name() {
    _sign_in(_server);
    _open_tab();
    QGuiApplication::clipboard()->clear();
    _tap([&] { return _row("Dein Nutzername: @" + _me().me()->username); });
    QCOMPARE(QGuiApplication::clipboard()->text(), _me().me()->username);
    QCOMPARE(app_support::toast_text(_shell()), QString("Nutzername kopiert"));
}

// Two overlapping loads: the older one's answer is dropped, so the badge is reported once.
void TestFriendsPage::only_the_latest_load_shows() {
    _sign_in(_server);
    User anna(_server.config_path(), "Anna");
    test_users::send_request(anna.backend(), _me());
    _open_tab();
    const QStringList shown = _texts();
    const QSignalSpy badge(_page(), &Page::badge_changed);

    QCoro::Task<> older = _page()->refresh();
    QCoro::Task<> newer = _page()->refresh();
    QCoro::waitFor(older);
    QCoro::waitFor(newer);

    QCOMPARE(badge.count(), 1);
    QCOMPARE(badge.last()[0].toInt(), 1);
    QCOMPARE(_texts(), shown);
}

void TestFriendsPage::a_failed_load_keeps_the_card_and_the_badge() {
    ServerFixture server;
    QVERIFY(server.start());
    _sign_in(server);
    User anna(server.config_path(), "Anna");
    test_users::send_request(anna.backend(), _me());
    _open_tab();
    QCOMPARE(_tab_badge()->text(), QString("1"));
    QVERIFY(_app->wait_for_socket());
    const QSignalSpy badge(_page(), &Page::badge_changed);
    server.stop();

    // What was shown stays, with its badge; the connection banner says why.
    const QStringList shown = _texts();
    QCoro::waitFor(_page()->refresh());
    QCOMPARE(_texts(), shown);
    QCOMPARE(badge.count(), 0);
    QCOMPARE(_tab_badge()->text(), QString("1"));

    // A friends tab with nothing to show yet, as the rebuilt main screen has, shows the card and the error.
    _app->set_dark(true);
    QTRY_COMPARE(_texts(), _card_texts() + QStringList({Backend::UNREACHABLE, "[Erneut versuchen]"}));

    // The button loads again: still unreachable, a new error panel takes the old one's place.
    QPointer<QWidget> retry;
    _tap([&]() -> QWidget* {
        retry = widgets_showing(_page(), "Erneut versuchen").value(0);
        return retry;
    });
    QTRY_VERIFY(!retry || retry->isHidden());
    QCOMPARE(_texts(), _card_texts() + QStringList({Backend::UNREACHABLE, "[Erneut versuchen]"}));
}

QTEST_MAIN(TestFriendsPage)
#include "test_friends_page.moc"
