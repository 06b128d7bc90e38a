// The session of Backend against a real tolvani-server: restore, refresh, invalidation, storage.
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "canned_http_peer.h"
#include "log_capture.h"
#include "server_fixture.h"
#include "services/backend.h"
#include "services/push.h"
#include "test_accounts.h"
#include "test_device.h"

using test_accounts::PASSWORD;

namespace {

// Where a Backend given this folder as its data folder keeps its session.
QString session_file(const QTemporaryDir& dir) {
    return dir.filePath("session.cfg");
}

// A file that cannot be opened gives an empty array, so callers that need content must check for
// it.
QByteArray read_all(const QString& path) {
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

}  // namespace

// Most cases put a session into a temporary folder, let a Backend restore or use it, and then look
// at three things: the session in memory, session.cfg and the session_lost signal. The shared
// server serves cases that can live with its normal token lifetime; cases about refreshing start
// their own server with short-lived tokens, so that no test has to wait for a token to age.
class TestSession : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void restore_without_stored_session();
    void restore_keeps_a_session_with_time_left();
    void restore_refreshes_under_a_minute_left();
    void session_check_refreshes_under_half_a_minute_data();
    void session_check_refreshes_under_half_a_minute();
    void overlapping_checks_share_one_refresh();
    void expired_refresh_token_invalidates();
    void failing_refresh_keeps_the_session_data();
    void failing_refresh_keeps_the_session();
    void refused_refresh_invalidates_silently();
    void rejected_token_data();
    void rejected_token();
    void tokens_stay_out_of_log_and_file();

  private:
    ServerFixture _server;
    TestDevice _device;
};

void TestSession::initTestCase() {
    if (!ServerFixture::built()) {
        // Skipping here skips all tests of the class, since QTest runs this slot first.
        QSKIP("tolvani-server is not built");
    }
    QVERIFY(_server.start());
}

void TestSession::restore_without_stored_session() {
    QTemporaryDir dir;
    Backend backend(_device, _server.config_path(), dir.path());
    QVERIFY(!QCoro::waitFor(backend.restore_session()));
    QVERIFY(!backend.session());
    QVERIFY(!QFile::exists(session_file(dir)));
}

void TestSession::restore_keeps_a_session_with_time_left() {
    QTemporaryDir dir;
    const Session stored = test_accounts::register_stored(_server.config_path(), dir.path());
    const QByteArray before = read_all(session_file(dir));

    Backend backend(_device, _server.config_path(), dir.path());
    QVERIFY(QCoro::waitFor(backend.restore_session()));
    // An unchanged refresh token shows that no refresh took place, as a refresh hands out a new
    // one.
    QCOMPARE(backend.session()->refresh_token, stored.refresh_token);
    QCOMPARE(backend.user_id(), stored.user_id);
    QVERIFY(!backend.session()->username.isEmpty());
    // Written anew: encrypted with a fresh nonce, so the bytes differ.
    QVERIFY(QFile::exists(session_file(dir)));
    QVERIFY(read_all(session_file(dir)) != before);
}

void TestSession::restore_refreshes_under_a_minute_left() {
    // 45 seconds is less than the minute that restoring asks for, so even a brand-new token is
    // refreshed.
    ServerFixture short_lived({"--access-token-lifetime", "45"});
    QVERIFY(short_lived.start());
    QTemporaryDir dir;
    const Session stored = test_accounts::register_stored(short_lived.config_path(), dir.path());

    Backend backend(_device, short_lived.config_path(), dir.path());
    QVERIFY(QCoro::waitFor(backend.restore_session()));
    QVERIFY(backend.session()->refresh_token != stored.refresh_token);

    // The refreshed pair is what the next start finds.
    Backend next_start(_device, short_lived.config_path(), dir.path());
    QCoro::waitFor(next_start.restore_session());
    QVERIFY(next_start.session());
    // This restore refreshes too, so the token changes once more. It can only succeed with the
    // pair the first Backend stored, because the server refuses a refresh token that was already
    // used.
    QVERIFY(next_start.session()->refresh_token != backend.session()->refresh_token);
}

// The limit before a call is 30 seconds, lower than the minute for restoring: a token of 45
// seconds is refreshed at a restore but passes here.
void TestSession::session_check_refreshes_under_half_a_minute_data() {
    QTest::addColumn<QString>("lifetime");
    QTest::addColumn<bool>("refreshed");
    QTest::newRow("45 s left: passes") << "45" << false;
    QTest::newRow("20 s left: refreshed") << "20" << true;
}

void TestSession::session_check_refreshes_under_half_a_minute() {
    QFETCH(QString, lifetime);
    QFETCH(bool, refreshed);
    ServerFixture short_lived({"--access-token-lifetime", lifetime});
    QVERIFY(short_lived.start());
    QTemporaryDir dir;
    Backend backend(_device, short_lived.config_path(), dir.path());
    QCOMPARE(QCoro::waitFor(backend.register_email(unique_email(), PASSWORD, {})), QString());
    const QString before = backend.session()->refresh_token;

    // Loading the account stands for any call that checks the session before its request.
    QVERIFY(QCoro::waitFor(backend.load_account()).ok);
    QCOMPARE(backend.session()->refresh_token != before, refreshed);
}

void TestSession::overlapping_checks_share_one_refresh() {
    // With 20 seconds every token is below the limit from the start, so each later check wants a
    // refresh.
    ServerFixture short_lived({"--access-token-lifetime", "20"});
    QVERIFY(short_lived.start());
    QTemporaryDir dir;
    Backend backend(_device, short_lived.config_path(), dir.path());
    QCOMPARE(QCoro::waitFor(backend.register_email(unique_email(), PASSWORD, {})), QString());
    QSignalSpy lost(&backend, &Backend::session_lost);
    QVERIFY(QCoro::waitFor(backend.load_account()).ok);  // refreshed once, account loaded

    // Both calls find the session close to expiry; a second refresh of the same token would be refused.
    const LogCapture log;
    // Both calls are started before either is waited for, so the second meets the refresh of the
    // first still under way. The log capture begins after the earlier refresh, which is why
    // exactly one is expected.
    auto first = backend.load_account();
    auto second = backend.call_rpc("unregister_push_token");
    QVERIFY(QCoro::waitFor(first).ok);
    QCoro::waitFor(second);
    QCOMPARE(log.count("sending POST /v1/auth/refresh"), 1);
    QVERIFY(backend.session());
    QCOMPARE(lost.count(), 0);
}

// Both tokens have already run out. Nothing listens on the configured port, and a refresh without
// an answer would keep the session, so its removal shows that the expiry time alone decides.
void TestSession::expired_refresh_token_invalidates() {
    QTemporaryDir dir;
    test_accounts::store_crafted(dir.path(), -10, -5);
    Backend backend(_device, ServerFixture::write_config(dir.path(), ServerFixture::free_port()), dir.path());
    QVERIFY(!QCoro::waitFor(backend.restore_session()));
    QVERIFY(!backend.session());
    QVERIFY(!QFile::exists(session_file(dir)));
}

// None of these answers says that the refresh token is bad, so the user must stay signed in. A
// refusal with code 16 is different and ends the session.
void TestSession::failing_refresh_keeps_the_session_data() {
    QTest::addColumn<int>("status");  // 0: nothing listens
    QTest::addColumn<QByteArray>("content_type");
    QTest::addColumn<QByteArray>("body");
    const QByteArray json = "application/json";
    QTest::newRow("no answer") << 0 << QByteArray() << QByteArray();
    QTest::newRow("proxy's error page")
        << 502 << QByteArray("text/html") << QByteArray("<html><body><h1>502 Bad Gateway</h1></body></html>");
    QTest::newRow("unavailable") << 503 << json
                                 << QByteArray(R"({"code": 14, "message": "Datenbank nicht erreichbar."})");
    QTest::newRow("internal") << 500 << json << QByteArray(R"({"code": 13, "message": "Fehler."})");
}

void TestSession::failing_refresh_keeps_the_session() {
    QFETCH(int, status);
    QFETCH(QByteArray, content_type);
    QFETCH(QByteArray, body);
    const CannedHttpPeer peer(status, content_type, body);
    QTemporaryDir dir;
    // The access token has 10 seconds left and needs a refresh, while the refresh token is good
    // for an hour.
    test_accounts::store_crafted(dir.path(), 10, 3600);
    const QByteArray stored = read_all(session_file(dir));
    // The row with status 0 leaves the peer aside and points to a port where nobody listens.
    const int port = status ? peer.port() : ServerFixture::free_port();
    Backend backend(_device, ServerFixture::write_config(dir.path(), port), dir.path());

    // False only means that the session could not be confirmed; the checks below show that it is
    // kept for a later try.
    QVERIFY(!QCoro::waitFor(backend.restore_session()));
    QCOMPARE(peer.answered(), status ? 1 : 0);
    QVERIFY(backend.session());
    // Each write encrypts with a fresh nonce, so equal bytes mean the file was not written at all.
    QCOMPARE(read_all(session_file(dir)), stored);
    // The next call needs the refresh again, fails the same way and still gives up neither the
    // session nor its file.
    const CallResult call = QCoro::waitFor(backend.load_account());
    QVERIFY(!call.ok);
    QCOMPARE(call.error, Backend::UNREACHABLE);
    QVERIFY(backend.session());
    QCOMPARE(read_all(session_file(dir)), stored);
}

// A session refused while it is being restored ends without a signal or a message, since the user
// has not yet seen an account in this run.
void TestSession::refused_refresh_invalidates_silently() {
    QTemporaryDir dir;
    test_accounts::store_crafted(dir.path(), 10, 3600);  // not signed by the server: refused with 16
    Backend backend(_device, _server.config_path(), dir.path());
    QSignalSpy lost(&backend, &Backend::session_lost);

    QVERIFY(!QCoro::waitFor(backend.restore_session()));
    QVERIFY(!backend.session());
    QVERIFY(!QFile::exists(session_file(dir)));
    QCOMPARE(lost.count(), 0);
    QVERIFY(backend.logout_message().isEmpty());
}

void TestSession::rejected_token_data() {
    QTest::addColumn<bool>("account_loaded");
    QTest::newRow("account loaded: lost, with message") << true;
    QTest::newRow("account not loaded: silent") << false;
}

// The access token still has time left, so the check before the call passes and the server's
// refusal of the call itself ends the session. Everything tied to it must go: account, push and
// file. The user is told only if the account was loaded.
void TestSession::rejected_token() {
    QFETCH(bool, account_loaded);
    QTemporaryDir dir;
    test_accounts::register_stored(_server.config_path(), dir.path());
    Backend backend(_device, _server.config_path(), dir.path());
    Push push(_device, backend);
    // Lets Backend reach Push, so that losing the session also ends the wish for push messages.
    backend.set_push(&push);
    QVERIFY(QCoro::waitFor(backend.restore_session()));
    if (account_loaded) {
        QVERIFY(QCoro::waitFor(backend.load_account()).ok);
    }
    push.start();
    QSignalSpy lost(&backend, &Backend::session_lost);

    // Finds the session through the stored file, so it must run before the failing call deletes
    // that file.
    test_accounts::revoke_stored(_server.config_path(), dir.path());
    const CallResult call = QCoro::waitFor(backend.call_rpc("unregister_push_token"));
    QVERIFY(!call.ok);
    QVERIFY(!call.error.isEmpty());
    // The caller gets the error of the refused request. NOT_SIGNED_IN is for calls made once the
    // session is gone, as the last check shows.
    QVERIFY(call.error != Backend::NOT_SIGNED_IN);

    QVERIFY(!backend.session());
    QVERIFY(!backend.me());
    QVERIFY(!push.is_wanted());
    QVERIFY(!QFile::exists(session_file(dir)));
    QCOMPARE(lost.count(), account_loaded ? 1 : 0);
    QCOMPARE(backend.logout_message(), account_loaded ? Backend::SESSION_EXPIRED : QString());
    QCOMPARE(QCoro::waitFor(backend.load_account()).error, Backend::NOT_SIGNED_IN);
}

// Walks through registration, restore with refresh, a call and sign-out, so that both token pairs
// and the password have had their chance to leak.
void TestSession::tokens_stay_out_of_log_and_file() {
    ServerFixture short_lived({"--access-token-lifetime", "45"});
    QVERIFY(short_lived.start());
    QTemporaryDir dir;
    const LogCapture log;

    Backend backend(_device, short_lived.config_path(), dir.path());
    QCoro::waitFor(backend.register_email(unique_email(), PASSWORD, {}));
    // A copy, as are the refreshed tokens below: the values are still needed after sign-out has
    // dropped the session.
    const Session first = *backend.session();
    Backend restarted(_device, short_lived.config_path(), dir.path());
    QCoro::waitFor(restarted.restore_session());  // refreshes
    const Session refreshed = *restarted.session();
    QCoro::waitFor(restarted.load_account());
    // Read before signing out, while the session is still stored.
    const QByteArray stored = read_all(session_file(dir));
    QCoro::waitFor(restarted.logout());

    // At 45 seconds only the restore refreshes; loading the account passes the 30-second limit.
    // This also shows that requests are logged, so the search below has something to search.
    QCOMPARE(log.count("sending POST /v1/auth/refresh"), 1);
    for (const QString& secret :
         {first.token, first.refresh_token, refreshed.token, refreshed.refresh_token, QString(PASSWORD)}) {
        QVERIFY2(!log.text().contains(secret), "a secret reached the log");
        QVERIFY2(!stored.contains(secret.toUtf8()), "a token stands in session.cfg in the clear");
    }
    // An empty or missing file would pass the search for secrets, so the file must be shown to
    // have content.
    QVERIFY(stored.contains("[session]"));
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                      QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    // The mask leaves the rights of group and others, and a single one of them fails the test:
    // mode 0600 passes, 0640 does not.
    QCOMPARE(QFile::permissions(dir.filePath("session.key")) & others, QFile::Permissions());
}

QTEST_GUILESS_MAIN(TestSession)
#include "test_session.moc"
