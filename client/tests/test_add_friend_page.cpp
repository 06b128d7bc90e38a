// Sending friend requests by username from the add-friend page, against a real tolvani-server.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "kit_support.h"
#include "log_capture.h"
#include "page_texts.h"
#include "scenes/main/app_shell.h"
#include "scenes/pages/add_friend_page.h"
#include "scenes/pages/friends_page.h"
#include "server_fixture.h"
#include "signed_in_app.h"
#include "signed_in_backend.h"
#include "test_device.h"
#include "ui/error_line.h"

using kit_support::tap;

namespace {

// The log line written for each friend request; the tests count it to tell whether and how often
// the page asked the server.
const QString SENT_REQUEST = QStringLiteral("sending POST /v1/friends");

}  // namespace

// The server and Anna's account last for the whole run, while each test and each data row gets its
// own app through _open() and loses it in cleanup().
class TestAddFriendPage : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void cleanup();
    void send_data();
    void send();
    void enter_sends_once_from_the_focused_field();
    void screenshots_with_an_error();

  private:
    // Opens the page from the friends tab.
    AddFriendPage* _open();
    // Needs a running app, so _open() comes first. The shell is asked for anew each time because a
    // change of appearance replaces it.
    AppShell* _shell() const { return _app->shell(); }
    // The form's parts, found as a user finds them.
    static QLineEdit* _field(AddFriendPage* page) { return page->findChild<QLineEdit*>(); }
    static QPushButton* _send_button(AddFriendPage* page) {
        // value(0) yields null when no widget shows the text, and the cast passes that null on.
        return qobject_cast<QPushButton*>(widgets_showing(page, "Anfrage senden").value(0));
    }
    static ErrorLine* _error(AddFriendPage* page) { return page->findChild<ErrorLine*>(); }
    QStringList _friends_tab_texts() const;

    ServerFixture _server;
    TestDevice _device;
    // The user everybody here asks, under the name of the field's placeholder.
    std::unique_ptr<SignedInBackend> _anna;
    std::unique_ptr<SignedInApp> _app;
};

void TestAddFriendPage::initTestCase() {
    if (!ServerFixture::built()) {
        QSKIP("tolvani-server is not built");
    }
    QVERIFY(_server.start());
    _anna = std::make_unique<SignedInBackend>(_device, _server.config_path(), "anna_92");
    QVERIFY(QCoro::waitFor((*_anna)->update_account(std::nullopt, QString("Anna"))).ok);
}

// Qt Test calls this after every data row too, so a request sent in one row can't show up in the
// next row's app.
void TestAddFriendPage::cleanup() {
    _app.reset();
}

// Starts an app only if there is none, so a second call within one test goes on with the same user
// and settings.
AddFriendPage* TestAddFriendPage::_open() {
    if (!_app) {
        _app = std::make_unique<SignedInApp>(_server.config_path());
    }
    _shell()->show_tab(AppShell::TAB_FRIENDS);
    _shell()->push(new AddFriendPage);
    app_support::settle_layouts();
    return qobject_cast<AddFriendPage*>(_shell()->stack().last());
}

QStringList TestAddFriendPage::_friends_tab_texts() const {
    auto* tab = qobject_cast<FriendsPage*>(_shell()->tab_pages()[AppShell::TAB_FRIENDS]);
    return page_texts(tab);
}

void TestAddFriendPage::send_data() {
    QTest::addColumn<QString>("typed");  // "{me}" stands for the user's own username
    QTest::addColumn<QString>("error");  // empty: sent, toast and closed
    QTest::addColumn<bool>("requested");
    QTest::newRow("two letters") << "ab"
                                 << "Bitte gib einen Nutzernamen ein." << false;
    QTest::newRow("two letters in spaces") << "  ab  "
                                           << "Bitte gib einen Nutzernamen ein." << false;
    // The length is taken with the @ but without outer spaces: "  ab  " counts as 2 and is refused
    // on the page, "@ab" counts as 3 and goes to the server, which looks for "ab".
    QTest::newRow("the @ counts") << "@ab"
                                  << "Niemanden mit dem Nutzernamen „ab“ gefunden." << true;
    // The leading space, the @ and the capital must all be dropped for this to reach anna_92.
    QTest::newRow("capitals and @") << " @Anna_92" << QString() << true;
    // Refused without a request, because the page can compare the name with the signed-in user's
    // own.
    QTest::newRow("own name") << "@{me}"
                              << "Das bist du selbst." << false;
    QTest::newRow("nobody has it") << "Niemand_x1"
                                   << "Niemanden mit dem Nutzernamen „niemand_x1“ gefunden." << true;
}

void TestAddFriendPage::send() {
    QFETCH(QString, typed);
    QFETCH(QString, error);
    QFETCH(bool, requested);
    AddFriendPage* page = _open();
    // The user's own name is known only once _open() has signed the app in, so the data table
    // can't hold it.
    typed.replace("{me}", _app->backend().me()->username);
    const LogCapture log;
    QTest::keyClicks(_field(page), typed);
    tap(_send_button(page));

    // Success closes the page, after which page must not be used any more; this branch looks only
    // at the shell and the friends tab.
    if (error.isEmpty()) {
        QTRY_VERIFY(_shell()->stack().isEmpty());
        QCOMPARE(app_support::toast_text(_shell()), QString("Anfrage an @anna_92 gesendet"));
        // The list fills in after the page has closed, hence the wait for its heading before the
        // row is checked.
        QTRY_VERIFY(_friends_tab_texts().contains("GESENDETE ANFRAGEN"));
        QVERIFY(_friends_tab_texts().contains("Anna | @anna_92 · wartet auf Antwort"));
    } else {
        QTRY_COMPARE(_error(page)->text(), error);
        QTRY_VERIFY(_send_button(page)->isEnabled());
        QCOMPARE(_shell()->stack().last(), page);
        // After an error the text stays exactly as typed, spaces and capitals included, so that
        // the user can correct it.
        QCOMPARE(_field(page)->text(), typed);
    }
    // Proves that input refused on the page never reaches the server, and that one tap sends one
    // request.
    QCOMPARE(log.count(SENT_REQUEST), requested ? 1 : 0);
}

// The field takes at most 21 characters; while the request is on its way the button is disabled
// and Enter sends nothing more.
void TestAddFriendPage::enter_sends_once_from_the_focused_field() {
    AddFriendPage* page = _open();
    QTRY_VERIFY(_field(page)->hasFocus());
    const LogCapture log;
    // 25 characters are typed and 21 stay, the @ and a name of 20, so the final "amen" is cut off.
    QTest::keyClicks(_field(page), "@niemand_mit_langem_namen");
    QCOMPARE(_field(page)->text(), QString("@niemand_mit_langem_n"));

    QTest::keyClick(_field(page), Qt::Key_Return);
    // Checked without waiting: running the event loop here could let the answer in, which enables
    // the button again.
    QVERIFY(!_send_button(page)->isEnabled());
    QTest::keyClick(_field(page), Qt::Key_Return);
    QTRY_COMPARE(_error(page)->text(),
                 QString("Niemanden mit dem Nutzernamen „niemand_mit_langem_n“ gefunden."));
    QVERIFY(_send_button(page)->isEnabled());
    // Return was pressed twice, but only the first press may have sent something.
    QCOMPARE(log.count(SENT_REQUEST), 1);
}

void TestAddFriendPage::screenshots_with_an_error() {
    const auto shoot = [this](const QString& name) {
        AddFriendPage* page = _open();
        QTest::keyClicks(_field(page), "niemand_x1");
        tap(_send_button(page));
        QTRY_VERIFY(!_error(page)->text().isEmpty());
        app_support::settle_layouts();
        QVERIFY(_app->save_screenshot(SCREENSHOT_DIR, name));
    };
    shoot("add_friend_light.png");
    // The pointer turns null when the light shell is destroyed, which shows that the switch has
    // taken place.
    const QPointer<AppShell> light = _shell();
    _app->services().settings().set_appearance("dark");
    // The left side is tested first, so the new shell is asked for its tab only once the old one
    // is gone; _open() can then push onto it.
    QTRY_VERIFY(!light && _shell()->current_tab() >= 0);
    shoot("add_friend_dark.png");
}

QTEST_MAIN(TestAddFriendPage)
#include "test_add_friend_page.moc"
