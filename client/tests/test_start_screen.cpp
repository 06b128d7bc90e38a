// The start screen driven like a user would, against a real tolvani-server.
#include <QDir>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include "log_capture.h"
#include "scenes/app_window.h"
#include "scenes/main/app_shell.h"
#include "scenes/start/start_screen.h"
#include "server_fixture.h"
#include "services/services.h"
#include "signed_in_app.h"
#include "test_accounts.h"
#include "test_device.h"
#include "ui/app_look.h"
#include "ui/palette.h"

using test_accounts::PASSWORD;

namespace {

// Counts how often the sign-in form is shown.
class ShowCounter : public QObject {
  public:
    int shown = 0;

  protected:
    // Installed on the application, this sees the events of its objects before they do. Returning
    // false lets them go on to their receiver, so counting changes nothing.
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() == QEvent::Show && object->objectName() == "StartForm") {
            ++shown;
        }
        return false;
    }
};

}  // namespace

// Each test prepares the folder or the device if it needs to, calls _open and then acts on the
// widgets through the helpers, which find them by their visible text. Requests run in the event
// loop, so a result that depends on the server is awaited with the QTRY macros, while a plain
// QVERIFY or QCOMPARE right after a click demands an effect without waiting.
class TestStartScreen : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void init();
    void cleanup();
    void valid_stored_session_enters_without_the_form();
    void unreachable_server_with_expiring_session_enters();
    void logout_message_is_shown_once();
    void validation_data();
    void validation();
    void email_is_trimmed_password_is_not();
    void waiting_blocks_every_way_to_submit();
    void switching_mode_keeps_the_fields();
    void switching_mode_keeps_the_window_size();
    void switching_mode_keeps_the_side_margins_data();
    void switching_mode_keeps_the_side_margins();
    void background_follows_the_appearance();
    void keyboard_lifts_the_form();

  private:
    // Opens the app's window on a new start screen, with the services on _dir.
    void _open(const QString& server_cfg = {});
    // Null as soon as another kind of screen is current, so waiting for it to be non-null is
    // waiting for the return to the start screen.
    StartScreen* _screen() const { return qobject_cast<StartScreen*>(_window->current_screen()); }
    bool _entered() const { return qobject_cast<AppShell*>(_window->current_screen()) != nullptr; }
    QWidget* _form() const { return _window->findChild<QWidget*>("StartForm"); }
    QLineEdit* _field(const QString& placeholder) const;
    QPushButton* _button(const QString& text) const;
    QLabel* _error() const;
    void _type(const QString& placeholder, const QString& text);
    // For people to look at, beside the test program.
    void _save_screenshot(const QString& name) const;

    ServerFixture _server;
    TestDevice _device;
    std::unique_ptr<QTemporaryDir> _dir;
    std::unique_ptr<Services> _services;
    std::unique_ptr<AppWindow> _window;
};

void TestStartScreen::initTestCase() {
    if (!ServerFixture::built()) {
        QSKIP("tolvani-server is not built");
    }
    QVERIFY(_server.start());
}

// Runs before each test and each data row, so a session stored by one does not sign in the next.
void TestStartScreen::init() {
    _dir = std::make_unique<QTemporaryDir>();
}

void TestStartScreen::cleanup() {
    // The reverse of _open: the window goes first, then the services built on the folder, then the
    // folder itself. This runs after a failed test as well.
    _window.reset();
    _services.reset();
    _dir.reset();
    // The device is shared by the tests, so an open keyboard would otherwise stay for the next
    // one.
    _device.on_screen_keyboard = false;
    _device.keyboard_pixels = 0;
}

// Returns before the start screen has decided whether to show its form or to enter, so callers
// wait for one of the two. An empty server_cfg means the running test server. The services come
// before the window because the start screen works with them.
void TestStartScreen::_open(const QString& server_cfg) {
    _services = std::make_unique<Services>(_device, server_cfg.isEmpty() ? _server.config_path() : server_cfg,
                                           _dir->path(), &AppLook::apply);
    _window = std::make_unique<AppWindow>();
    _window->show_screen(new StartScreen);
    _window->show();
    _window->activateWindow();
}

// Finds hidden fields too, which lets tests ask whether the username field is visible. A missing
// field ends the program, so callers need no null check.
QLineEdit* TestStartScreen::_field(const QString& placeholder) const {
    for (QLineEdit* field : _window->findChildren<QLineEdit*>()) {
        if (field->placeholderText() == placeholder) {
            return field;
        }
    }
    qFatal("no field %s", qPrintable(placeholder));
}

// Unlike _field, returns null if there is no match, as tests also use it to ask whether a button
// with this text exists. Button texts change with the mode, so look the button up again after a
// switch.
QPushButton* TestStartScreen::_button(const QString& text) const {
    for (QPushButton* button : _window->findChildren<QPushButton*>()) {
        if (button->text() == text) {
            return button;
        }
    }
    return nullptr;
}

QLabel* TestStartScreen::_error() const {
    for (QLabel* label : _window->findChildren<QLabel*>()) {
        if (label->property("variant") == "ErrorLabel") {
            return label;
        }
    }
    qFatal("no error line");
}

void TestStartScreen::_type(const QString& placeholder, const QString& text) {
    QLineEdit* field = _field(placeholder);
    field->clear();
    // QTest types only what a plain keyboard has.
    const bool plain = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 128; });
    if (plain) {
        QTest::keyClicks(field, text);
    } else {
        // Puts the text in without key events. "123456😀" takes this way, since both UTF-16 units
        // of the emoji lie above 127.
        field->insert(text);
    }
}

void TestStartScreen::_save_screenshot(const QString& name) const {
    const QDir folder(QCoreApplication::applicationDirPath() + "/screenshots");
    folder.mkpath(".");
    _window->grab().save(folder.filePath(name + ".png"));
}

void TestStartScreen::valid_stored_session_enters_without_the_form() {
    test_accounts::register_stored(_server.config_path(), _dir->path());
    ShowCounter counter;
    // Installed before _open, so that even a form shown for a moment at the start is counted.
    qApp->installEventFilter(&counter);
    _open();
    QTRY_VERIFY(_entered());
    qApp->removeEventFilter(&counter);
    QCOMPARE(counter.shown, 0);
    QTRY_VERIFY(Services::backend().me());  // the shell loads the account
}

void TestStartScreen::unreachable_server_with_expiring_session_enters() {
    test_accounts::store_crafted(_dir->path(), 10, 3600);
    // Nothing listens on the free port, so the stored session can be neither confirmed nor
    // renewed. The app must enter with it all the same and still hold it afterwards.
    _open(ServerFixture::write_config(_dir->path(), ServerFixture::free_port()));
    QTRY_VERIFY(_entered());
    QVERIFY(Services::backend().session());
}

void TestStartScreen::logout_message_is_shown_once() {
    test_accounts::register_stored(_server.config_path(), _dir->path());
    _open();
    QTRY_VERIFY(_entered());
    // Waits until the account has loaded, so that the revoked session is met by the call below and
    // not by one still under way from entering.
    QTRY_VERIFY(Services::backend().me());
    test_accounts::revoke_stored(_server.config_path(), _dir->path());

    // The next call finds the session revoked: back to a start screen that says why, once.
    QCoro::waitFor(Services::backend().load_account());
    QTRY_VERIFY(_screen());
    QTRY_VERIFY(_form()->isVisible());
    QCOMPARE(_error()->text(), Backend::SESSION_EXPIRED);
    // The first start screen has used the message up; this is why the second one below opens with
    // an empty error line.
    QVERIFY(Services::backend().logout_message().isEmpty());
    QCOMPARE(_button("Jetzt anmelden") != nullptr, true);

    _window->show_screen(new StartScreen);
    QTRY_VERIFY(_form()->isVisible());
    QVERIFY(_error()->text().isEmpty());
}

void TestStartScreen::validation_data() {
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("error");
    QTest::newRow("no e-mail") << ""
                               << "lang-genug" << StartScreen::EMAIL_REQUIRED;
    QTest::newRow("only spaces") << "   "
                                 << "lang-genug" << StartScreen::EMAIL_REQUIRED;
    // Both fields are wrong here, which fixes the order of the checks.
    QTest::newRow("no @, short password: e-mail first") << "anna.example.org"
                                                        << "kurz" << StartScreen::EMAIL_REQUIRED;
    QTest::newRow("7 characters") << "anna@example.org"
                                  << "1234567" << StartScreen::PASSWORD_TOO_SHORT;
    // Characters are counted, not UTF-16 units: six digits and one emoji are 7 characters, but
    // QString::size() gives 6 + 2 = 8 and would let the password through.
    QTest::newRow("7 characters, one of them an emoji") << "anna@example.org"
                                                        << "123456😀" << StartScreen::PASSWORD_TOO_SHORT;
    // Passes the checks of the form, so the message in this row is the answer to a real sign-in.
    QTest::newRow("8 characters reach the server") << "nobody@example.org"
                                                   << "12345678"
                                                   << "E-Mail oder Passwort falsch.";
}

void TestStartScreen::validation() {
    QFETCH(QString, email);
    QFETCH(QString, password);
    QFETCH(QString, error);
    _open();
    QTRY_VERIFY(_form()->isVisible());
    _type("E-Mail-Adresse", email);
    _type("Passwort", password);
    QTest::mouseClick(_button("Jetzt anmelden"), Qt::LeftButton);
    // Waits because the last row gets its text only with the server's answer.
    QTRY_COMPARE(_error()->text(), error);
    QVERIFY(_error()->isVisible());
    QVERIFY(!_entered());
}

void TestStartScreen::email_is_trimmed_password_is_not() {
    const QString email = unique_email();
    const QString password = QString(PASSWORD) + " ";
    _open();
    QTRY_VERIFY(_form()->isVisible());
    QTest::mouseClick(_button("Noch kein Konto? Jetzt registrieren!"), Qt::LeftButton);
    _type("E-Mail-Adresse", "  " + email + "  ");
    _type("Passwort", password);
    QTest::keyClick(_field("Passwort"), Qt::Key_Return);  // moves on to the username
    QTRY_VERIFY(_field("Nutzername")->hasFocus());
    // The username is left empty, and registration has to succeed without it.
    QTest::keyClick(_field("Nutzername"), Qt::Key_Return);
    QTRY_VERIFY(_entered());

    // A folder of its own keeps the session that the app stored in _dir away from this backend, so
    // only the typed values count.
    QTemporaryDir other;
    Backend backend(_device, _server.config_path(), other.path());
    // An empty string means success. Signing in with the bare address shows that its spaces were
    // cut off; the refusal on the next line shows that the space after the password was kept.
    QCOMPARE(QCoro::waitFor(backend.login_email(email, password)), QString());
    QCOMPARE(QCoro::waitFor(backend.login_email(email, PASSWORD)), QString("E-Mail oder Passwort falsch."));
}

void TestStartScreen::waiting_blocks_every_way_to_submit() {
    _open();
    QTRY_VERIFY(_form()->isVisible());
    _type("E-Mail-Adresse", unique_email());
    _type("Passwort", "falsch-aber-lang");
    QPushButton* primary = _button("Jetzt anmelden");
    QPushButton* mode = _button("Noch kein Konto? Jetzt registrieren!");
    const LogCapture log;
    // The first press sends the request and the other two fall into the wait for its answer. The
    // count at the end must therefore be 1, not 3.
    for (int press = 0; press < 3; ++press) {
        QTest::keyClick(_field("Passwort"), Qt::Key_Return);  // submits in sign-in mode
    }
    // Checked directly after the presses, while the answer is still outstanding. Later the buttons
    // are enabled again.
    QVERIFY(!primary->isEnabled());
    QVERIFY(!mode->isEnabled());
    QTRY_VERIFY(primary->isEnabled());
    QVERIFY(mode->isEnabled());
    QCOMPARE(_error()->text(), QString("E-Mail oder Passwort falsch."));
    QCOMPARE(log.count("sending POST /v1/auth/email"), 1);
}

void TestStartScreen::switching_mode_keeps_the_fields() {
    _open();
    QTRY_VERIFY(_form()->isVisible());
    QVERIFY(!_field("Nutzername")->isVisible());
    // Without an @ the form refuses this itself, so the error below is there at once and no
    // request runs while the mode is switched.
    _type("E-Mail-Adresse", "anna");
    _type("Passwort", "geheim");
    QTest::mouseClick(_button("Jetzt anmelden"), Qt::LeftButton);
    QVERIFY(_error()->isVisible());

    // Switching clears the error but keeps what was typed.
    QTest::mouseClick(_button("Noch kein Konto? Jetzt registrieren!"), Qt::LeftButton);
    QVERIFY(_error()->text().isEmpty());
    QVERIFY(_field("Nutzername")->isVisible());
    QVERIFY(_button("Jetzt registrieren"));
    QCOMPARE(_field("E-Mail-Adresse")->text(), QString("anna"));
    QCOMPARE(_field("Passwort")->text(), QString("geheim"));

    QTest::mouseClick(_button("Du hast schon ein Konto? Jetzt anmelden!"), Qt::LeftButton);
    QVERIFY(!_field("Nutzername")->isVisible());
    QVERIFY(_button("Jetzt anmelden"));
}

// The window keeps the size it has, the default one and one too low for the form, which then
// scrolls so that every part of it can be reached; the form is never wider than the window.
void TestStartScreen::switching_mode_keeps_the_window_size() {
    _open();
    QTRY_VERIFY(_form()->isVisible());
    const QSize available = _window->screen()->availableGeometry().size();
    QVERIFY(_window->width() <= available.width() && _window->height() <= available.height());
    // 700 by 480 is the size too low for the form. Two clicks per size show both modes and end in
    // sign-in mode, which is why the button looked up after the loop has the sign-in text.
    for (const QSize size : {_window->size(), QSize(700, 480)}) {
        _window->resize(size);
        for (const char* mode :
             {"Noch kein Konto? Jetzt registrieren!", "Du hast schon ein Konto? Jetzt anmelden!"}) {
            QTest::mouseClick(_button(mode), Qt::LeftButton);
            // Delivers the layout requests that the click left queued. Without it the size would
            // be compared before a layout had the chance to enlarge the window.
            QCoreApplication::sendPostedEvents();
            QCOMPARE(_window->size(), size);
            QVERIFY(_screen()->width() <= size.width());
        }
    }
    QPushButton* submit = _button("Jetzt anmelden");
    QVERIFY(app_support::tap_in_view(submit));
    // The button's corner is mapped to the window's coordinates, so the check fails if any part of
    // the button lies outside the window.
    QVERIFY(_window->rect().contains(QRect(submit->mapTo(_window.get(), QPoint()), submit->size())));
}

void TestStartScreen::switching_mode_keeps_the_side_margins_data() {
    QTest::addColumn<int>("width");
    for (const int width : {360, 540, 720}) {
        QTest::newRow(qPrintable(QString::number(width))) << width;
    }
}

// Registration adds a long wrapping hint; the form keeps its place beside the margins all the same.
void TestStartScreen::switching_mode_keeps_the_side_margins() {
    QFETCH(int, width);
    _open();
    QTRY_VERIFY(_form()->isVisible());
    _window->resize(width, 1280);
    // The resize has to reach the form before its place is taken down for the comparison.
    app_support::settle_layouts();
    const QRect signing_in = _form()->geometry();
    QTest::mouseClick(_button("Noch kein Konto? Jetzt registrieren!"), Qt::LeftButton);
    app_support::settle_layouts();
    QTRY_VERIFY(_field("Nutzername")->isVisible());
    // Only the left edge and the width are compared: with one more field and the hint the form may
    // well change its height.
    QCOMPARE(_form()->geometry().left(), signing_in.left());
    QCOMPARE(_form()->geometry().width(), signing_in.width());
}

void TestStartScreen::background_follows_the_appearance() {
    _open();
    QTRY_VERIFY(_form()->isVisible());
    // Chosen explicitly, so that the first colour does not depend on the device.
    Services::settings().set_appearance("light");
    // Takes a new picture at each call. The point near the corner shows the screen's background,
    // which is a dark tone in the light look too: 0x2c2c2a against 0x1a1a18.
    const auto corner = [this] { return _screen()->grab().toImage().pixelColor(2, 2); };
    QCOMPARE(corner(), QColor(0x2c2c2a));
    _save_screenshot("start_screen_light");
    Services::settings().set_appearance("dark");
    QCOMPARE(corner(), QColor(0x1a1a18));
    _save_screenshot("start_screen_dark");
    // Going back shows that the switch works both ways, and leaves the global palette light for
    // the tests after this one.
    Services::settings().set_appearance("light");
    QCOMPARE(corner(), QColor(0x2c2c2a));
}

void TestStartScreen::keyboard_lifts_the_form() {
    // Set before _open, so that the start screen is built on a device that already has an
    // on-screen keyboard.
    _device.on_screen_keyboard = true;
    _open();
    QTRY_VERIFY(_form()->isVisible());
    const int base = _screen()->layout()->contentsMargins().bottom();
    // The keyboard's height comes in physical pixels, the margins are in the screen's own units.
    // With a screen 1280 units high in a window of 960 at ratio 1, the factor is 1.333 and 301
    // pixels become int(401.33) = 401 units.
    const double units_per_pixel = _screen()->height() / (_window->height() * _window->devicePixelRatioF());

    _device.open_keyboard(301);
    QCOMPARE(_screen()->layout()->contentsMargins().bottom(), base + int(301 * units_per_pixel));
    // A height of 0 is a closed keyboard; the margin must return to its first value and not keep a
    // part of the lift.
    _device.open_keyboard(0);
    QCOMPARE(_screen()->layout()->contentsMargins().bottom(), base);
}

QTEST_MAIN(TestStartScreen)
#include "test_start_screen.moc"
