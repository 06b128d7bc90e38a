// Push registration with a test plugin in place of the device's, against a real tolvani-server.
#include <QTest>

#include "log_capture.h"
#include "server_fixture.h"
#include "server_storage.h"
#include "services/push.h"
#include "signed_in_backend.h"
#include "test_accounts.h"
#include "test_device.h"
#include "test_push_core.h"
#include "test_push_messaging.h"

// Follows a push token from the plugin to the server: Push starts the plugin's core, asks for a
// token once the core is running and somebody wants pushes, and registers the delivered token for
// the signed-in user. The tests play the plugin's part by emitting its signals and delivering
// tokens, and count log lines to see which calls went out and which were answered. A token counts
// as remembered once its registration has succeeded, so tests wait for the answer before they
// deliver it again. The last test reads the server's database directly.
class TestPush : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void without_plugin_only_flags_change();
    void core_report_data();
    void core_report();
    void same_token_for_same_user_registered_once();
    void another_user_registers_the_same_token_again();
    void token_without_session_is_not_remembered();
    void failed_registration_is_logged_and_not_remembered();
    void password_check_leaves_nothing_behind_after_sign_out();

  private:
    // A device with the test plugin, whose core has reported success, and a Push on it.
    struct Plugged {
        // The order matters: the device needs both plugin parts before Push is built, because Push
        // starts the core in its constructor. The core's report comes last, when Push is there to
        // hear it.
        explicit Plugged(Backend& backend) {
            device.core = &core;
            device.messaging = &messaging;
            push = std::make_unique<Push>(device, backend);
            backend.set_push(push.get());
            emit core.started(true);
        }
        TestPushCore core;
        TestPushMessaging messaging;
        TestDevice device;
        // Declared after the plugin parts and the device, so it is destroyed before them.
        std::unique_ptr<Push> push;
    };

    ServerFixture _server;
    TestDevice _device;
};

namespace {

const QString TOKEN = QStringLiteral("device-token-1");

// Registrations started: a call that is sent logs this at once, before any wait.
int registrations(const LogCapture& log) {
    // The slash before "register" keeps "unregister_push_token" out of this count.
    return log.count("sending POST /v1/rpc/register_push_token");
}

// Registrations answered: by then the outcome has been remembered, or not.
int answered(const LogCapture& log) {
    // The closing quote and the blank belong to the line about the answer, so the line about
    // sending is not counted here.
    return log.count("/v1/rpc/register_push_token\" ");
}

}  // namespace

void TestPush::initTestCase() {
    if (!ServerFixture::built()) {
        QSKIP("tolvani-server is not built");
    }
    QVERIFY(_server.start());
}

void TestPush::without_plugin_only_flags_change() {
    SignedInBackend backend(_device, _server.config_path());
    // Created after the sign-in, so the counts cover what follows.
    const LogCapture log;
    Push push(_device, *backend);
    QVERIFY(!push.is_available());
    push.start();
    QVERIFY(push.is_wanted());
    push.stop();
    QVERIFY(!push.is_wanted());
    // A device without the plugin is an ordinary case and must not leave a warning.
    QCOMPARE(log.count("tolvani.push"), 0);
    QCOMPARE(registrations(log), 0);
}

void TestPush::core_report_data() {
    QTest::addColumn<bool>("started");
    QTest::newRow("core started") << true;
    QTest::newRow("core failed") << false;
}

void TestPush::core_report() {
    QFETCH(bool, started);
    QTemporaryDir dir;
    Backend backend(_device, _server.config_path(), dir.path());
    TestPushCore core;
    TestPushMessaging messaging;
    TestDevice device;
    device.core = &core;
    device.messaging = &messaging;
    const LogCapture log;

    Push push(device, backend);
    // Building the object is enough to start the core, even before pushes are wanted.
    QCOMPARE(core.starts, 1);
    QVERIFY(push.is_available());
    push.start();  // before the core has reported: only noted
    QCOMPARE(messaging.token_requests, 0);

    // A good report makes up for the earlier start(): messaging is initialised, then permission
    // and token are requested once each. A bad one leaves all three undone and logs one line.
    emit core.started(started);
    QCOMPARE(messaging.initialized, started);
    QCOMPARE(messaging.permission_requests, started ? 1 : 0);
    QCOMPARE(messaging.token_requests, started ? 1 : 0);
    QCOMPARE(log.count("Firebase konnte nicht gestartet werden – keine Push-Benachrichtigungen."),
             started ? 0 : 1);

    // Errors of both plugin parts are logged under their own prefix, whichever way the core's
    // start went.
    emit core.error("Kern kaputt");
    emit messaging.error("Token kaputt");
    QCOMPARE(log.count("Firebase: Kern kaputt"), 1);
    QCOMPARE(log.count("Firebase Messaging: Token kaputt"), 1);
}

void TestPush::same_token_for_same_user_registered_once() {
    SignedInBackend backend(_device, _server.config_path());
    Plugged plugged(*backend);
    const LogCapture log;
    plugged.push->start();
    QCOMPARE(plugged.messaging.token_requests, 1);

    plugged.messaging.deliver(TOKEN);
    // The token is remembered when the answer arrives. Without this wait the next delivery could
    // rightly be sent again.
    QTRY_COMPARE(answered(log), 1);
    plugged.messaging.deliver(TOKEN);
    plugged.push->start();
    plugged.messaging.deliver(TOKEN);
    // No wait is needed: a further call would have been logged during the deliveries above.
    QCOMPARE(registrations(log), 1);
    QCOMPARE(log.count("tolvani.push"), 0);
}

void TestPush::another_user_registers_the_same_token_again() {
    SignedInBackend backend(_device, _server.config_path());
    Plugged plugged(*backend);
    const LogCapture log;
    plugged.push->start();
    plugged.messaging.deliver(TOKEN);
    QTRY_COMPARE(answered(log), 1);

    // Signing out takes the token off the server and ends the wish for pushes, so the next user
    // has to start again.
    QCoro::waitFor(backend->logout());
    QCOMPARE(log.count("sending POST /v1/rpc/unregister_push_token"), 1);
    QVERIFY(!plugged.push->is_wanted());
    QCOMPARE(QCoro::waitFor(backend->register_email(unique_email(), test_accounts::PASSWORD, {})), QString());
    plugged.push->start();  // as the new main screen does
    // One request from each start().
    QCOMPARE(plugged.messaging.token_requests, 2);
    plugged.messaging.deliver(TOKEN);
    QTRY_COMPARE(answered(log), 2);
    // The token is the same as before, but it was remembered for the first user, so the second one
    // needs a registration too.
    QCOMPARE(registrations(log), 2);
}

void TestPush::token_without_session_is_not_remembered() {
    QTemporaryDir dir;
    // A backend on an empty directory, so nobody is signed in.
    Backend backend(_device, _server.config_path(), dir.path());
    Plugged plugged(backend);
    const LogCapture log;
    plugged.push->start();
    plugged.messaging.deliver(TOKEN);
    QCOMPARE(registrations(log), 0);
    QCOMPARE(log.count("tolvani.push"), 0);

    QCOMPARE(QCoro::waitFor(backend.register_email(unique_email(), test_accounts::PASSWORD, {})), QString());
    // The same token goes out now, which shows that the delivery without a session was not taken
    // as done.
    plugged.messaging.deliver(TOKEN);
    QCOMPARE(registrations(log), 1);
    QTRY_COMPARE(answered(log), 1);
}

void TestPush::failed_registration_is_logged_and_not_remembered() {
    SignedInBackend backend(_device, _server.config_path());
    Plugged plugged(*backend);
    const LogCapture log;
    plugged.push->start();
    const QString oversized(5000, 'x');  // more than the server takes
    plugged.messaging.deliver(oversized);
    // The first failure must be complete before the next delivery, so that the second attempt
    // shows the token was not remembered.
    QTRY_COMPARE(log.count("Push-Token konnte nicht angemeldet werden: "), 1);
    plugged.messaging.deliver(oversized);
    QTRY_COMPARE(log.count("Push-Token konnte nicht angemeldet werden: "), 2);
    QCOMPARE(registrations(log), 2);
}

// The account deletion page checks the password first; a deletion that then fails leaves the user
// signed in on the new session.
void TestPush::password_check_leaves_nothing_behind_after_sign_out() {
    // Its own server, because it is stopped halfway and because the counts at the end cover whole
    // tables, where users of the other tests would show up.
    ServerFixture server;
    QVERIFY(server.start());
    SignedInBackend backend(_device, server.config_path());
    Plugged plugged(*backend);
    const LogCapture log;
    plugged.push->start();
    plugged.messaging.deliver(TOKEN);
    QTRY_COMPARE(answered(log), 1);

    QCOMPARE(QCoro::waitFor(backend->verify_password(test_accounts::PASSWORD)), QString());
    // Makes the deletion fail after the password check has succeeded.
    server.stop();
    QCOMPARE(QCoro::waitFor(backend->delete_account()).error, Backend::UNREACHABLE);
    // Running again before the sign-out, which has to reach the server to end the sessions and
    // remove the token.
    QVERIFY(server.start());
    QCoro::waitFor(backend->logout());

    const ServerStorage storage(server.database_path());
    // Covers the first session as well as the one the password check opened: neither may stay
    // valid.
    QCOMPARE(storage.number("SELECT COUNT(*) FROM sessions WHERE revoked = 0"), 0);
    QCOMPARE(storage.number("SELECT COUNT(*) FROM push_tokens"), 0);
}

// The tests show no widgets, so an application without a GUI is enough for the event loop.
QTEST_GUILESS_MAIN(TestPush)
#include "test_push.moc"
