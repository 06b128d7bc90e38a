// The profile tab in the real shell against a real tolvani-server: saving name and username, the
// appearance picker, and the screenshots of the three profile pages.
#include <QButtonGroup>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

#include "scenes/main/app_shell.h"
#include "scenes/pages/profile_page.h"
#include "scenes/start/start_screen.h"
#include "server_fixture.h"
#include "signed_in_app.h"
#include "signed_in_backend.h"
#include "test_accounts.h"
#include "ui/avatar.h"
#include "ui/palette.h"

using app_support::button;
using app_support::tap_in_view;

// Drives the profile tab as a user would and checks the outcome on the page, in the header, on the
// server or in the settings file. Each test calls _open, which signs a new user in and shows the
// tab. It then edits fields or taps buttons and waits for a toast, an error line or a new screen.
// What the server holds is read through a second signed-in backend, because the app's own copy
// could hide a wrong save. The server is shared by the tests, while the app is destroyed after
// every test and data row.
class TestProfilePage : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void cleanup();
    void save_button_follows_the_edits_data();
    void save_button_follows_the_edits();
    void a_save_sends_only_the_changed_field_data();
    void a_save_sends_only_the_changed_field();
    void refused_saves_data();
    void refused_saves();
    void switching_tabs_discards_unsaved_edits();
    void appearance_picker_data();
    void appearance_picker();
    void signing_out_takes_one_tap();
    void screenshots();

  private:
    // Signs a new user in with that display name and opens the profile tab.
    void _open(const QString& display_name, const QString& appearance = {});
    // Asked anew on every call, because a change of appearance can replace the shell. A pointer
    // kept across such a change would dangle, and the same holds for the page and its widgets.
    AppShell* _shell() const { return _app->shell(); }
    Page* _page() const { return _shell()->tab_pages()[AppShell::TAB_PROFILE]; }
    // The fields are told apart by their placeholder text, so this string and the one below must
    // match the page's exactly.
    QLineEdit* _display_name() const { return _field("So sehen dich andere"); }
    QLineEdit* _username() const { return _field("a–z, 0–9, _ und ."); }
    QLineEdit* _field(const QString& placeholder) const;
    QPushButton* _save() const { return button(_page(), "Speichern"); }
    QString _error_line() const { return app_support::error_line(_page()); }
    // The toast belongs to the shell and not to the page, so it is searched for there.
    QString _toast() const { return _shell()->findChild<QLabel*>("ToastLabel")->text(); }
    // The same account signed in on a second device, so that a test can read and change what the
    // server holds behind the page's back.
    std::unique_ptr<Backend> _second_device();

    ServerFixture _server;
    TestDevice _device;
    // A data directory of its own keeps the second sign-in from sharing stored files with the app.
    QTemporaryDir _second_dir;
    // Declared last and so destroyed first, while the server is still there.
    std::unique_ptr<SignedInApp> _app;
};

void TestProfilePage::initTestCase() {
    if (!ServerFixture::built()) {
        QSKIP("tolvani-server is not built");
    }
    QVERIFY(_server.start());
}

void TestProfilePage::cleanup() {
    // Ends the app before the next row builds its own.
    _app.reset();
}

void TestProfilePage::_open(const QString& display_name, const QString& appearance) {
    _app =
        std::make_unique<SignedInApp>(_server.config_path(), SignedInApp::Options{.appearance = appearance});
    // The first argument is the username, and nullopt leaves it as it is. The name is stored
    // before the tab is shown, so the page fills itself with it.
    QVERIFY(QCoro::waitFor(_app->backend().update_account(std::nullopt, display_name)).ok);
    _shell()->show_tab(AppShell::TAB_PROFILE);
    QCOMPARE(_display_name()->text(), display_name);
}

QLineEdit* TestProfilePage::_field(const QString& placeholder) const {
    for (QLineEdit* field : _page()->findChildren<QLineEdit*>()) {
        // Gives null when nothing matches. The callers use the result unchecked, so a changed
        // placeholder shows up as a crash rather than a failed comparison.
        if (field->placeholderText() == placeholder) {
            return field;
        }
    }
    return nullptr;
}

std::unique_ptr<Backend> TestProfilePage::_second_device() {
    auto second = std::make_unique<Backend>(_device, _server.config_path(), _second_dir.path());
    // The sign-in gives an error text that is empty on success. It uses the app user's own
    // address, so both backends act on one account.
    const QString error =
        QCoro::waitFor(second->login_email(_app->backend().me()->email, test_accounts::PASSWORD));
    if (!error.isEmpty() || !QCoro::waitFor(second->load_account()).ok) {
        // QVERIFY can't be used here, since it returns without a value and this function must give
        // one. Ending the program also spares the callers a null check.
        qFatal("second sign-in failed: %s", qPrintable(error));
    }
    return second;
}

// In the username column "{u}" stands for the stored username and "{U}" for it in upper case.
void TestProfilePage::save_button_follows_the_edits_data() {
    QTest::addColumn<QString>("display_name");
    QTest::addColumn<QString>("username");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("as stored") << "Anna"
                               << "{u}" << false;
    QTest::newRow("username in other case") << "Anna"
                                            << "{U}" << false;
    // Blanks around a value don't count as an edit: "Anna " is compared as "Anna", and a username
    // also ignores case.
    QTest::newRow("trailing space on the display name") << "Anna "
                                                        << "{u}" << false;
    QTest::newRow("blanks around both") << "  Anna"
                                        << " {u}  " << false;
    QTest::newRow("display name changed") << "Anne"
                                          << "{u}" << true;
    QTest::newRow("username changed") << "Anna"
                                      << "{u}x" << true;
    // An empty name is a change like others, so the button is enabled. The refusal comes at the
    // save, as refused_saves shows.
    QTest::newRow("display name emptied") << ""
                                          << "{u}" << true;
}

void TestProfilePage::save_button_follows_the_edits() {
    QFETCH(QString, display_name);
    QFETCH(QString, username);
    QFETCH(bool, enabled);
    _open("Anna");
    // The username differs from run to run, so the rows can't spell it out and use placeholders.
    const QString stored = _app->backend().me()->username;
    QVERIFY(!_save()->isEnabled());

    _display_name()->setText(display_name);
    // The search respects case, so the two placeholders don't disturb each other. With "anna1"
    // stored, "{u}x" becomes "anna1x" and "{U}" becomes "ANNA1".
    _username()->setText(QString(username).replace("{u}", stored).replace("{U}", stored.toUpper()));

    QCOMPARE(_save()->isEnabled(), enabled);
}

void TestProfilePage::a_save_sends_only_the_changed_field_data() {
    QTest::addColumn<bool>("edit_username");
    QTest::newRow("display name") << false;
    QTest::newRow("username") << true;
}

// The other field is changed on a second device after the page was filled: a page that sent it too
// would put its stale value back.
void TestProfilePage::a_save_sends_only_the_changed_field() {
    QFETCH(bool, edit_username);
    _open("Anna");
    // Signed in after the page was filled, so what it changes next is unknown to the page.
    const std::unique_ptr<Backend> second = _second_device();
    const QString new_username = unique_username("neu");
    if (edit_username) {
        QVERIFY(QCoro::waitFor(second->update_account(std::nullopt, QString("Anna von drüben"))).ok);
        // Typed with blanks and in upper case, while the server must end up with the plain
        // lower-case name.
        _username()->setText("  " + new_username.toUpper() + " ");
    } else {
        QVERIFY(QCoro::waitFor(second->update_account(unique_username("drueben"))).ok);
        _display_name()->setText(" Anne ");
    }
    // Holds the value set from the second device, which the save must leave alone.
    const UserRecord elsewhere = *second->me();

    QVERIFY(tap_in_view(_save()));

    // The toast marks the end of the save. Reading the server before it could still give the old
    // values.
    QTRY_COMPARE(_toast(), QString("Gespeichert"));
    // me() gives the record this backend last loaded, so it has to be loaded again to see what the
    // app saved.
    QVERIFY(QCoro::waitFor(second->load_account()).ok);
    const UserRecord stored = *second->me();
    // In the username row the page still showed "Anna" at the tap, yet the stored name must remain
    // "Anna von drüben". In the other row the name becomes "Anne" and the username stays the one
    // set on the second device.
    QCOMPARE(stored.username, edit_username ? new_username : elsewhere.username);
    QCOMPARE(stored.display_name, edit_username ? elsewhere.display_name : QString("Anne"));
    // The page shows the stored, normalised values, and the header the new record.
    QCOMPARE(_username()->text(), stored.username);
    QCOMPARE(_display_name()->text(), stored.display_name);
    // Once the fields hold the stored values again, there is nothing left to save.
    QVERIFY(!_save()->isEnabled());
    QCOMPARE(_shell()->findChild<QWidget*>("HeaderAvatar")->findChild<Avatar*>()->display_name(),
             stored.display_name);
}

void TestProfilePage::refused_saves_data() {
    QTest::addColumn<QString>("display_name");
    QTest::addColumn<bool>("taken_username");
    QTest::addColumn<QString>("error");
    QTest::newRow("empty display name") << "" << false << "Der Anzeigename darf nicht leer sein.";
    QTest::newRow("blank display name") << "   " << false << "Der Anzeigename darf nicht leer sein.";
    QTest::newRow("taken username") << "Anna" << true << "Dieser Nutzername ist schon vergeben.";
}

// Each row also edits the username, which must stay as stored on the server.
void TestProfilePage::refused_saves() {
    QFETCH(QString, display_name);
    QFETCH(bool, taken_username);
    QFETCH(QString, error);
    _open("Anna");
    // A second account that holds the username the last row asks for.
    SignedInBackend other(_device, _server.config_path(), unique_username("belegt"));
    const UserRecord before = *_app->backend().me();
    // The taken name is typed in upper case, so it must clash regardless of case. The other rows
    // type a free name, which would be saved if the page sent the username in spite of the bad
    // display name.
    const QString typed = taken_username ? other->me()->username.toUpper() : unique_username("frei");
    _display_name()->setText(display_name);
    _username()->setText(typed);

    QVERIFY(tap_in_view(_save()));

    QTRY_COMPARE(_error_line(), error);
    // After a refusal the user can correct the text and try again: the button stays enabled and
    // both fields keep what was typed, blanks and capitals included.
    QVERIFY(_save()->isEnabled());
    QCOMPARE(_display_name()->text(), display_name);
    QCOMPARE(_username()->text(), typed);
    // Signed in after the refusal, so it loads what the server holds now.
    const std::unique_ptr<Backend> second = _second_device();
    QCOMPARE(second->me()->username, before.username);
    QCOMPARE(second->me()->display_name, before.display_name);
}

void TestProfilePage::switching_tabs_discards_unsaved_edits() {
    _open("Anna");
    const QString stored = _app->backend().me()->username;
    _display_name()->setText("Anne");
    _username()->setText("anders");
    QVERIFY(_save()->isEnabled());

    _shell()->show_tab(AppShell::TAB_GAMES);
    // Coming back fills the fields from the stored record again, which also disables the button.
    _shell()->show_tab(AppShell::TAB_PROFILE);

    QCOMPARE(_display_name()->text(), QString("Anna"));
    QCOMPARE(_username()->text(), stored);
    QVERIFY(!_save()->isEnabled());
}

void TestProfilePage::appearance_picker_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("tapped");
    QTest::addColumn<QString>("value");
    // Whether the shell is built anew. That depends on the look changing and not on the setting:
    // from "system" on a light device, "Hell" stores "light" but looks the same, so the shell
    // stays.
    QTest::addColumn<bool>("rebuilt");
    QTest::addColumn<bool>("dark");
    QTest::newRow("Dunkel on a light device") << "system"
                                              << "Dunkel"
                                              << "dark" << true << true;
    QTest::newRow("Hell while Wie System on a light device") << "system"
                                                             << "Hell"
                                                             << "light" << false << false;
    // Starts dark and must end light, because the device is light: the setting becomes "system"
    // and the shell is rebuilt.
    QTest::newRow("Wie System after Dunkel on a light device") << "dark"
                                                               << "Wie System"
                                                               << "system" << true << false;
}

void TestProfilePage::appearance_picker() {
    QFETCH(QString, stored);
    QFETCH(QString, tapped);
    QFETCH(QString, value);
    QFETCH(bool, rebuilt);
    _open("Anna", stored);
    // Turns null when the old shell is destroyed, which is how a rebuild is recognised.
    const QPointer<AppShell> before = _shell();
    const QSignalSpy changes(&_app->services().settings(), &Settings::appearance_changed);

    QVERIFY(tap_in_view(button(_page(), tapped)));

    if (rebuilt) {
        // The new shell may not exist yet while the old one is going, so it is checked before its
        // tab is read. It must open on the profile tab, where the user was.
        QTRY_VERIFY(!before && _shell() && _shell()->current_tab() == AppShell::TAB_PROFILE);
    } else {
        // Gives a queued rebuild the chance to happen, so that an unchanged shell means something.
        QCoreApplication::processEvents();
        QCOMPARE(_shell(), before.data());
        QCOMPARE(changes.count(), 0);
    }
    // Compares with the row's "dark" column.
    QTEST(Palette::dark, "dark");
    // Looked up again, since a rebuilt shell has new buttons.
    QPushButton* pressed = button(_page(), tapped);
    QVERIFY(pressed->isChecked());
    QCOMPARE(pressed->group()->checkedButton(), pressed);
    // Reads the file itself rather than the app's settings object, to show that the choice will be
    // there at the next start.
    const QSettings file(QDir(_app->data_dir()).filePath("settings.cfg"), QSettings::IniFormat);
    QCOMPARE(file.value("display/appearance").toString(), value);
}

void TestProfilePage::signing_out_takes_one_tap() {
    _open("Anna");
    // The sign-out then happens with a live connection, as it would in use.
    QVERIFY(_app->wait_for_socket());

    QVERIFY(tap_in_view(button(_page(), "Abmelden")));

    QTRY_VERIFY(qobject_cast<StartScreen*>(_app->window().current_screen()));
    QVERIFY(!_app->backend().session());
}

// The profile tab, the avatar picker and the deletion page, light and then dark.
void TestProfilePage::screenshots() {
    _open("Anna Beispiel");
    QVERIFY(QCoro::waitFor(_app->backend().update_account(std::nullopt, std::nullopt, QString("fox:3"))).ok);
    // The avatar was set through the backend, past the page, so the header has to be told to show
    // it.
    _shell()->refresh_header();
    // Light goes first because that is how the app starts. The second round switches the running
    // app.
    for (const QString appearance : {"light", "dark"}) {
        if (appearance == "dark") {
            const QPointer<AppShell> light = _shell();
            // Set with the profile tab open, so the rebuilt shell must come back on it. The wait
            // keeps the lines below from using the old shell.
            _app->services().settings().set_appearance("dark");
            QTRY_VERIFY(!light && _shell() && _shell()->current_tab() == AppShell::TAB_PROFILE);
        }
        _shell()->show_tab(AppShell::TAB_PROFILE);
        QTRY_VERIFY(_page()->findChild<Avatar*>());
        QTRY_VERIFY(_shell()->findChild<QWidget*>("HeaderAvatar")->findChild<Avatar*>()->isVisible());
        QVERIFY(_app->save_screenshot(SCREENSHOT_DIR, "profile_" + appearance + ".png"));

        QVERIFY(tap_in_view(button(_page(), "Avatar ändern")));
        // The stack holds the pushed pages and not the tab beneath, so one open page gives 1.
        QTRY_COMPARE(_shell()->stack().size(), 1);
        QTRY_VERIFY(_shell()->stack().last()->findChild<Avatar*>());
        QVERIFY(_app->save_screenshot(SCREENSHOT_DIR, "avatar_picker_" + appearance + ".png"));
        // Back to the profile tab, so that the next page again makes a stack of 1.
        _shell()->pop();

        QVERIFY(tap_in_view(button(_page(), "Konto löschen")));
        QTRY_COMPARE(_shell()->stack().size(), 1);
        // This page has no avatar to wait for, so one round of events lets it lay itself out
        // before the picture.
        QCoreApplication::processEvents();
        QVERIFY(_app->save_screenshot(SCREENSHOT_DIR, "delete_account_" + appearance + ".png"));
        _shell()->pop();
    }
}

QTEST_MAIN(TestProfilePage)
#include "test_profile_page.moc"
