// The realtime connection of Backend against a real tolvani-server: reconnection after losses,
// return to the foreground, sign-out, overlapping attempts, chat without a connection.
#include <QSignalSpy>
#include <QTest>

#include "log_capture.h"
#include "server_fixture.h"
#include "signed_in_backend.h"
#include "test_accounts.h"
#include "test_device.h"

class TestRealtime : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void reconnects_with_growing_delay();
    void foreground_connects_at_once();
    void sign_out_schedules_nothing();
    void connect_while_connecting_makes_no_second_connection();
    void attempts_that_lose_the_race_are_dropped();
    void attempt_overtaken_by_sign_out_is_dropped();
    void chat_without_connection();
    void refused_reconnection_waits_again();

  private:
    ServerFixture _server;
    TestDevice _device;
};

namespace {

constexpr int FIRST_WAIT_MS = 2000;

// Ends the running reconnection wait now instead of sleeping through it.
void end_wait(Backend& backend) {
    backend.reconnect_timer().start(0);
}

}  // namespace

void TestRealtime::initTestCase() {
    if (!ServerFixture::built()) {
        QSKIP("tolvani-server is not built");
    }
    QVERIFY(_server.start());
}

void TestRealtime::reconnects_with_growing_delay() {
    ServerFixture server;
    QVERIFY(server.start());
    SignedInBackend backend(_device, server.config_path());
    QSignalSpy connected(&*backend, &Backend::socket_connected);
    const QTimer& wait = backend->reconnect_timer();
    QVERIFY(QCoro::waitFor(backend->connect_socket()));
    const LogCapture log;

    server.stop();
    QTRY_VERIFY(wait.isActive());
    QVERIFY(!backend->socket());
    QCOMPARE(wait.interval(), FIRST_WAIT_MS);
    for (const int expected_ms : {4000, 8000, 16000, 30000, 30000}) {
        const int failures = log.count("Socket: ");
        end_wait(*backend);
        QTRY_COMPARE(log.count("Socket: "), failures + 1);
        QVERIFY(wait.isActive());
        QCOMPARE(wait.interval(), expected_ms);
    }

    QVERIFY(server.start());
    end_wait(*backend);
    QTRY_COMPARE(connected.count(), 2);
    QVERIFY(backend->socket()->is_connected());
    QVERIFY(!wait.isActive());

    // After a success the next loss waits the first delay again.
    server.stop();
    QTRY_VERIFY(wait.isActive());
    QCOMPARE(wait.interval(), FIRST_WAIT_MS);
}

void TestRealtime::foreground_connects_at_once() {
    ServerFixture server;
    QVERIFY(server.start());
    TestDevice device;
    SignedInBackend backend(device, server.config_path());
    QSignalSpy connected(&*backend, &Backend::socket_connected);
    const QTimer& wait = backend->reconnect_timer();
    QVERIFY(QCoro::waitFor(backend->connect_socket()));
    server.stop();
    QTRY_VERIFY(wait.isActive());
    end_wait(*backend);
    QTRY_COMPARE(wait.interval(), 4000);

    QVERIFY(server.start());
    emit device.resumed();
    QCOMPARE(backend->reconnect_delay(), 2.0);
    QTRY_COMPARE(connected.count(), 2);
    const std::shared_ptr<RealtimeSocket> connection = backend->socket();

    // The wait that was running finds the connection back and neither reconnects nor grows the delay.
    QVERIFY(wait.isActive());
    end_wait(*backend);
    QTRY_VERIFY(!wait.isActive());
    QCOMPARE(backend->socket(), connection);
    QCOMPARE(connected.count(), 2);
    QCOMPARE(backend->reconnect_delay(), 2.0);

    // Gaining the focus while connected changes nothing.
    emit device.focus_gained();
    QCOMPARE(backend->socket(), connection);
}

void TestRealtime::sign_out_schedules_nothing() {
    TestDevice device;
    SignedInBackend backend(device, _server.config_path());
    QVERIFY(QCoro::waitFor(backend->connect_socket()));
    // Held here, so that its close event can be watched after Backend has let go of it.
    const std::shared_ptr<RealtimeSocket> connection = backend->socket();
    QSignalSpy closed(connection.get(), &RealtimeSocket::closed);

    QCoro::waitFor(backend->logout());
    QTRY_COMPARE(closed.count(), 1);
    QVERIFY(!backend->socket());
    QVERIFY(!backend->reconnect_timer().isActive());
    emit device.resumed();
    QVERIFY(!backend->socket());
}

void TestRealtime::connect_while_connecting_makes_no_second_connection() {
    SignedInBackend backend(_device, _server.config_path());
    auto first = backend->connect_socket();
    const std::shared_ptr<RealtimeSocket> connecting = backend->socket();
    QVERIFY(connecting);
    QVERIFY(connecting->is_connecting());

    QCOMPARE(QCoro::waitFor(backend->connect_socket()), false);
    QCOMPARE(backend->socket(), connecting);
    QVERIFY(QCoro::waitFor(first));
    QCOMPARE(backend->socket(), connecting);
    QVERIFY(QCoro::waitFor(backend->connect_socket()));
    QCOMPARE(backend->socket(), connecting);
}

void TestRealtime::attempts_that_lose_the_race_are_dropped() {
    // Tokens this short-lived send both attempts into the session refresh, past the check for a
    // connection that is already being set up.
    ServerFixture short_lived({"--access-token-lifetime", "20"});
    QVERIFY(short_lived.start());
    SignedInBackend backend(_device, short_lived.config_path());
    QSignalSpy connected(&*backend, &Backend::socket_connected);
    auto first = backend->connect_socket();
    auto second = backend->connect_socket();
    QVERIFY(!backend->socket());

    const bool first_won = QCoro::waitFor(first);
    const bool second_won = QCoro::waitFor(second);
    QCOMPARE(int(first_won) + int(second_won), 1);
    QCOMPARE(connected.count(), 1);
    QVERIFY(backend->socket()->is_connected());
}

void TestRealtime::attempt_overtaken_by_sign_out_is_dropped() {
    SignedInBackend backend(_device, _server.config_path());
    QSignalSpy connected(&*backend, &Backend::socket_connected);
    auto attempt = backend->connect_socket();
    QVERIFY(backend->socket());

    QCoro::waitFor(backend->logout());
    QCOMPARE(QCoro::waitFor(attempt), false);
    QVERIFY(!backend->socket());
    QCOMPARE(connected.count(), 0);
    QVERIFY(!backend->reconnect_timer().isActive());
}

void TestRealtime::chat_without_connection() {
    ServerFixture server;
    QVERIFY(server.start());
    SignedInBackend backend(_device, server.config_path());

    const CallResult sent = QCoro::waitFor(backend->send_chat_message("any-channel", "Hallo"));
    QCOMPARE(sent.error, QString("Keine Verbindung zum Chat."));
    QVERIFY(!backend->socket());  // no connection was attempted

    server.stop();
    const CallResult joined = QCoro::waitFor(backend->join_direct_chat("any-user"));
    QCOMPARE(joined.error, QString("Der Chat ist gerade nicht erreichbar."));
    QVERIFY(backend->reconnect_timer().isActive());
}

// The server completes the upgrade for a revoked session and closes at once; that attempt must not
// count as connected.
void TestRealtime::refused_reconnection_waits_again() {
    SignedInBackend backend(_device, _server.config_path());
    QSignalSpy connected(&*backend, &Backend::socket_connected);
    const QTimer& wait = backend->reconnect_timer();
    QVERIFY(QCoro::waitFor(backend->connect_socket()));
    test_accounts::revoke_stored(_server.config_path(), backend.data_dir());
    QTRY_VERIFY(wait.isActive());
    const LogCapture log;

    end_wait(*backend);
    QTRY_COMPARE(log.count("Socket: "), 1);
    QVERIFY(wait.isActive());
    QVERIFY(!backend->socket());
    QCOMPARE(connected.count(), 1);
}

QTEST_GUILESS_MAIN(TestRealtime)
#include "test_realtime.moc"
