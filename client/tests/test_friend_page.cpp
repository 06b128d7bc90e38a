// One user's page, opened by the shell, against a real tolvani-server.
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "kit_support.h"
#include "log_capture.h"
#include "page_texts.h"
#include "scenes/main/app_shell.h"
#include "scenes/pages/friend_page.h"
#include "scenes/pages/friends_page.h"
#include "scenes/pages/new_match_page.h"
#include "server_fixture.h"
#include "signed_in_app.h"
#include "test_users.h"
#include "ui/avatar.h"
#include "ui/elided_label.h"
#include "ui/palette.h"

using kit_support::tap;
using test_users::User;

namespace {

const QString REMOVAL_REQUEST = QStringLiteral("sending DELETE /v1/friends");
const QString ARMED_TEXT = QStringLiteral("Wirklich entfernen? Nochmal tippen");

}  // namespace

class TestFriendPage : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void cleanup();
    void shows_the_user_data();
    void shows_the_user();
    void chat_and_challenge();
    void removal_takes_two_taps();
    void a_failed_removal_stays_armed();
    void the_longest_name_is_cut_to_the_page();

  private:
    void _sign_in(ServerFixture& server);
    AppShell* _shell() const { return _app->shell(); }
    // The user as the friends list gives it, with the online flag of that moment.
    UserRecord _listed(const User& user);
    FriendPage* _open(const UserRecord& user);
    QPushButton* _button(FriendPage* page, const QString& text) const;

    ServerFixture _server;
    std::unique_ptr<SignedInApp> _app;
};

void TestFriendPage::initTestCase() {
    if (!ServerFixture::built()) {
        QSKIP("tolvani-server is not built");
    }
    QVERIFY(_server.start());
}

void TestFriendPage::cleanup() {
    _app.reset();
}

void TestFriendPage::_sign_in(ServerFixture& server) {
    _app = std::make_unique<SignedInApp>(server.config_path());
}

UserRecord TestFriendPage::_listed(const User& user) {
    for (const FriendEntry& entry : QCoro::waitFor(_app->backend().list_friends()).friends) {
        if (entry.id == user.id()) {
            return entry;
        }
    }
    qFatal("%s is not on the friends list", qPrintable(user.id()));
}

FriendPage* TestFriendPage::_open(const UserRecord& user) {
    _shell()->open_friend(user);
    app_support::settle_layouts();
    return qobject_cast<FriendPage*>(_shell()->stack().last());
}

QPushButton* TestFriendPage::_button(FriendPage* page, const QString& text) const {
    for (QPushButton* button : page->findChildren<QPushButton*>()) {
        if (button->text() == text) {
            return button;
        }
    }
    return nullptr;
}

void TestFriendPage::shows_the_user_data() {
    QTest::addColumn<bool>("online");
    QTest::newRow("offline") << false;
    QTest::newRow("online") << true;
}

// Also the screenshots, of the online friend.
void TestFriendPage::shows_the_user() {
    QFETCH(bool, online);
    _sign_in(_server);
    User anna(_server.config_path(), "Anna");
    test_users::befriend(_app->backend(), anna.backend());
    if (online) {
        QVERIFY(QCoro::waitFor(anna.backend().connect_socket()));
        QTRY_VERIFY(_listed(anna).online);
    }
    FriendPage* page = _open(_listed(anna));
    QVERIFY(page);

    const QString username = "@" + anna.backend().me()->username;
    QStringList labels;
    for (const QLabel* label : page->findChildren<QLabel*>()) {
        labels << label->text();
    }
    QCOMPARE(labels, QStringList({"", "Anna", online ? username + " · online" : username}));
    QCOMPARE(page->findChild<Avatar*>()->diameter(), 180);
    QCOMPARE(_button(page, "Herausfordern")->property("variant").toString(), QString("SecondaryButton"));
    QPushButton* remove = _button(page, "Freund entfernen");
    QCOMPARE(remove->property("variant").toString(), QString("FlatButton"));
    QCOMPARE(remove->palette().color(QPalette::ButtonText), Palette::DANGER);
    if (!online) {
        return;
    }
    QVERIFY(_app->save_screenshot(SCREENSHOT_DIR, "friend_light.png"));
    const QPointer<AppShell> light = _shell();
    _app->services().settings().set_appearance("dark");
    QTRY_VERIFY(!light && _shell()->current_tab() >= 0);
    _open(_listed(anna));
    QVERIFY(_app->save_screenshot(SCREENSHOT_DIR, "friend_dark.png"));
}

// The same controls for anybody: here a user who is no friend, as a chat's header opens it.
void TestFriendPage::chat_and_challenge() {
    _sign_in(_server);
    User anna(_server.config_path(), "Anna");
    const UserRecord stranger = *anna.backend().me();
    FriendPage* page = _open(stranger);

    // Two games for several players: the user picks one on the games tab.
    tap(_button(page, "Herausfordern"));
    QCOMPARE(_shell()->stack().size(), 0);
    QCOMPARE(_shell()->current_tab(), AppShell::TAB_GAMES);

    page = _open(stranger);
    tap(_button(page, "Nachricht schreiben"));
    QCOMPARE(_shell()->stack().size(), 2);
    QVERIFY(!qobject_cast<NewMatchPage*>(_shell()->stack().last()));
}

// Opened deep in the stack; success closes every pushed page and shows the friends tab.
void TestFriendPage::removal_takes_two_taps() {
    _sign_in(_server);
    User anna(_server.config_path(), "Anna");
    test_users::befriend(_app->backend(), anna.backend());
    _shell()->open_chat(_listed(anna));
    FriendPage* page = _open(_listed(anna));
    QPushButton* remove = _button(page, "Freund entfernen");
    const LogCapture log;

    tap(remove);
    QCOMPARE(remove->text(), ARMED_TEXT);
    QCOMPARE(remove->property("variant").toString(), QString("DangerButton"));
    QCOMPARE(remove->palette().color(QPalette::ButtonText), Palette::DANGER);
    QCOMPARE(log.count(REMOVAL_REQUEST), 0);

    tap(remove);
    QTRY_COMPARE(_shell()->current_tab(), AppShell::TAB_FRIENDS);
    QVERIFY(_shell()->stack().isEmpty());
    QCOMPARE(app_support::toast_text(_shell()), QString("Anna ist nicht mehr dein Freund"));
    QVERIFY(QCoro::waitFor(_app->backend().list_friends()).friends.isEmpty());
    auto* tab = qobject_cast<FriendsPage*>(_shell()->tab_pages()[AppShell::TAB_FRIENDS]);
    QTRY_VERIFY(page_texts(tab).contains("FREUNDE (0)"));
}

// The server has gone: each armed tap tries at once, and the button comes back enabled and armed.
void TestFriendPage::a_failed_removal_stays_armed() {
    ServerFixture server;
    QVERIFY(server.start());
    _sign_in(server);
    User anna(server.config_path(), "Anna");
    test_users::befriend(_app->backend(), anna.backend());
    FriendPage* page = _open(_listed(anna));
    QPushButton* remove = _button(page, "Freund entfernen");
    QVERIFY(_app->wait_for_socket());
    server.stop();
    const LogCapture log;

    tap(remove);
    for (int attempt = 1; attempt <= 2; ++attempt) {
        tap(remove);
        QVERIFY(!remove->isEnabled());
        QTRY_VERIFY(remove->isEnabled());
        QCOMPARE(app_support::toast_text(_shell()), Backend::UNREACHABLE);
        QCOMPARE(remove->text(), ARMED_TEXT);
        QCOMPARE(log.count(REMOVAL_REQUEST), attempt);
    }
    QCOMPARE(_shell()->stack().last(), page);
}

// A display name of the most characters the server allows, in wide letters.
void TestFriendPage::the_longest_name_is_cut_to_the_page() {
    _sign_in(_server);
    const QString name(32, QChar('W'));
    User wide(_server.config_path(), "Weit");
    QVERIFY(QCoro::waitFor(wide.backend().update_account(std::nullopt, name)).ok);
    test_users::befriend(_app->backend(), wide.backend());
    FriendPage* page = _open(_listed(wide));
    QCOMPARE(page->width(), _app->window().width());
    const QList<QWidget*> shown = widgets_showing(page, name);
    QCOMPARE(shown.size(), 1);
    auto* label = qobject_cast<ElidedLabel*>(shown.first());
    QVERIFY(label);
    QVERIFY2(label->shown_text().endsWith("…"), qPrintable(label->shown_text()));
}

QTEST_MAIN(TestFriendPage)
#include "test_friend_page.moc"
