// Account deletion from the profile tab against a real tolvani-server.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "scenes/main/app_shell.h"
#include "scenes/pages/delete_account_page.h"
#include "scenes/start/start_screen.h"
#include "server_fixture.h"
#include "services/match_calls.h"
#include "signed_in_app.h"
#include "test_accounts.h"
#include "test_users.h"

using app_support::button;
using app_support::tap_in_view;

// Drives the deletion page in a real client by taps and keys, then checks the outcome on both
// sides: the client's session, current page or screen, and whether the server still accepts the
// account's login. One server process serves the whole run, while `_open()` gives each test its
// own app and user. The page helpers look up the current widgets on each call, so they work only
// after `_open()` and while a page is pushed.
class TestDeleteAccountPage : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void cleanup();
    void refusals_data();
    void refusals();
    void leaving_during_the_password_check_deletes_nothing();
    void the_right_password_deletes_the_account();

  private:
    // Signs a new user in and opens the deletion page from the profile tab.
    void _open();
    AppShell* _shell() const { return _app->shell(); }
    // The top pushed page; none once the main screen has gone.
    Page* _page() const {
        return _shell() && !_shell()->stack().isEmpty() ? _shell()->stack().last() : nullptr;
    }
    QLineEdit* _password() const { return _page()->findChild<QLineEdit*>(); }
    QPushButton* _delete() const { return button(_page(), "Konto endgültig löschen"); }
    QString _error_line() const { return app_support::error_line(_page()); }
    // Whether the account still signs in, from a device of its own.
    bool _account_signs_in();

    ServerFixture _server;
    std::unique_ptr<SignedInApp> _app;
    // Kept apart from the backend because the login check still needs it once deletion has ended
    // the session.
    QString _email;
};

void TestDeleteAccountPage::initTestCase() {
    // Skipping or failing in initTestCase() keeps Qt Test from running the test functions, so none
    // of them meets a server that is not there.
    if (!ServerFixture::built()) {
        QSKIP("tolvani-server is not built");
    }
    QVERIFY(_server.start());
}

void TestDeleteAccountPage::cleanup() {
    _app.reset();
}

void TestDeleteAccountPage::_open() {
    _app = std::make_unique<SignedInApp>(_server.config_path());
    _email = _app->backend().me()->email;
    // Deleting closes the realtime connection; it must have been set up by then.
    QVERIFY(_app->wait_for_socket());
    _shell()->show_tab(AppShell::TAB_PROFILE);
    QVERIFY(tap_in_view(button(_shell()->tab_pages()[AppShell::TAB_PROFILE], "Konto löschen")));
    QVERIFY(qobject_cast<DeleteAccountPage*>(_page()));
    QCOMPARE(_password()->echoMode(), QLineEdit::Password);
}

bool TestDeleteAccountPage::_account_signs_in() {
    TestDevice device;
    QTemporaryDir dir;
    // Declared last and so destroyed first, while the device and the directory it was given still
    // exist. The directory of its own keeps this login apart from the app's session.
    Backend other(device, _server.config_path(), dir.path());
    // An empty result counts as signed in; waitFor() runs the event loop until the login has
    // finished.
    return QCoro::waitFor(other.login_email(_email, test_accounts::PASSWORD)).isEmpty();
}

void TestDeleteAccountPage::refusals_data() {
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("error");
    QTest::newRow("empty") << ""
                           << "Bitte gib dein Passwort ein.";
    QTest::newRow("wrong") << "falsch-falsch"
                           << "Passwort falsch.";
    // This row would fail if the input were trimmed, since the password would then be right and
    // the account deleted.
    QTest::newRow("right one with a blank before it")
        << QString(" ") + test_accounts::PASSWORD << "Passwort falsch.";
}

// A password check signs in anew, so an unchanged token shows that none was made.
void TestDeleteAccountPage::refusals() {
    QFETCH(QString, password);
    QFETCH(QString, error);
    _open();
    const QString token = _app->backend().session()->token;
    _password()->setText(password);

    QVERIFY(tap_in_view(_delete()));

    QTRY_COMPARE(_error_line(), error);
    QVERIFY(_delete()->isEnabled());
    // The other two rows do ask the server, so nothing is claimed about their token.
    if (password.isEmpty()) {
        QCOMPARE(_app->backend().session()->token, token);
    }
    QVERIFY(_app->backend().me());
    QVERIFY(qobject_cast<DeleteAccountPage*>(_page()));
    QVERIFY(_account_signs_in());
}

void TestDeleteAccountPage::leaving_during_the_password_check_deletes_nothing() {
    _open();
    const QString token = _app->backend().session()->token;
    _password()->setText(test_accounts::PASSWORD);
    QVERIFY(tap_in_view(_delete()));
    _shell()->pop();

    // The new token marks the end of the password check. Without this wait, the checks below could
    // pass merely because the answer was still on its way.
    QTRY_VERIFY(_app->backend().session()->token != token);
    // Gives whatever follows the check a turn of the event loop, so that a deletion started from
    // there has a chance to show.
    QCoreApplication::processEvents();
    QVERIFY(_shell());
    QVERIFY(_app->backend().me());
    QVERIFY(_account_signs_in());
}

// Enter in the field deletes; the partner of a running match finds it cancelled.
void TestDeleteAccountPage::the_right_password_deletes_the_account() {
    _open();
    test_users::User ben(_server.config_path(), "Ben");
    test_users::befriend(_app->backend(), ben.backend());
    const QString match_id = test_users::create_match(_app->backend(), {ben.id()});
    _password()->setText(test_accounts::PASSWORD);

    QTest::keyClick(_password(), Qt::Key_Return);

    QTRY_VERIFY(qobject_cast<StartScreen*>(_app->window().current_screen()));
    QWidget* start = _app->window().current_screen();
    const auto shows_message = [start] {
        const QList<QLabel*> labels = start->findChildren<QLabel*>();
        return std::any_of(labels.begin(), labels.end(), [](const QLabel* label) {
            // Visibility counts too: a hidden label that already holds the text is no proof that
            // the user sees it.
            return label->isVisible() && label->text() == "Dein Konto wurde gelöscht.";
        });
    };
    QTRY_VERIFY(shows_message());
    QVERIFY(!_app->backend().session());
    QVERIFY(!_account_signs_in());
    // Asked through Ben's backend, because the user's own session has ended by now.
    const QJsonObject match =
        test_users::call(ben.backend(), MatchCalls::GET_MATCH, {{MatchCalls::MATCH_ID, match_id}});
    QCOMPARE(match.value("status").toString(), QString("cancelled"));
    QCOMPARE(match.value("cancel").toObject().value("reason").toString(), QString("account_deleted"));
}

QTEST_MAIN(TestDeleteAccountPage)
#include "test_delete_account_page.moc"
