// Backend against a tolvani-server that speaks HTTPS and WSS, with an authority made by the test.
#include <QTemporaryDir>
#include <QTest>

#include "server_fixture.h"
#include "services/backend.h"
#include "signed_in_backend.h"
#include "test_accounts.h"
#include "test_device.h"
#include "testing/test_certificates.h"

using tolvani::testing::CertificateFiles;
using tolvani::testing::TestAuthority;

class TestTls : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void signs_in_calls_and_opens_the_socket_over_tls();
    void refuses_a_server_it_cannot_verify_data();
    void refuses_a_server_it_cannot_verify();

  private:
    // A server with a certificate for `host` from `authority`, which the app does not necessarily trust.
    FixtureTls _server_files(const TestAuthority& authority, const QString& host, const QString& name);

    QTemporaryDir _dir;
    TestAuthority _trusted;
    // A second authority whose certificate is never written to the trusted file, so what it signs
    // cannot be verified.
    TestAuthority _unknown{"Unknown Test CA"};
    QString _trusted_file;
    TestDevice _device;
};

// Writes a certificate and its key into the shared folder under the given name. The trusted file
// goes along whichever authority signed, so a certificate from _unknown meets an app that trusts
// _trusted alone.
FixtureTls TestTls::_server_files(const TestAuthority& authority, const QString& host, const QString& name) {
    const CertificateFiles files{_dir.filePath(name + ".pem").toStdString(),
                                 _dir.filePath(name + ".key").toStdString()};
    authority.issue(host.toStdString(), files);
    return FixtureTls{QString::fromStdString(files.certificate), QString::fromStdString(files.key),
                      _trusted_file};
}

void TestTls::initTestCase() {
    // A skip in initTestCase skips the whole class, as no test here can do without the server.
    if (!ServerFixture::built()) {
        QSKIP("tolvani-server is not built");
    }
    _trusted_file = _dir.filePath("trusted.pem");
    // Has to be on disk before a test runs, because each server setup passes on this path.
    _trusted.write_certificate(_trusted_file.toStdString());
}

void TestTls::signs_in_calls_and_opens_the_socket_over_tls() {
    ServerFixture server({}, _server_files(_trusted, "127.0.0.1", "good"));
    QVERIFY(server.start());
    SignedInBackend backend(_device, server.config_path());
    // The remote call goes over HTTPS and the socket below over WSS, so both connections have to
    // accept the certificate.
    const CallResult matches = QCoro::waitFor(backend->call_rpc("list_matches"));
    QVERIFY2(matches.ok, qPrintable(matches.error));
    QVERIFY(QCoro::waitFor(backend->connect_socket()));
    QVERIFY(backend->socket()->is_connected());
}

// Each row breaks one condition and keeps the other: the first has the right host but the wrong
// authority, the second the right authority but another host.
void TestTls::refuses_a_server_it_cannot_verify_data() {
    QTest::addColumn<bool>("from_trusted_authority");
    QTest::addColumn<QString>("host");
    QTest::newRow("signed by an authority the app does not trust") << false << "127.0.0.1";
    QTest::newRow("for another host") << true << "elsewhere.example";
}

void TestTls::refuses_a_server_it_cannot_verify() {
    QFETCH(bool, from_trusted_authority);
    QFETCH(QString, host);
    ServerFixture server({}, _server_files(from_trusted_authority ? _trusted : _unknown, host, "bad"));
    // The server has to be running, or the error below would come from a missing server instead of
    // the refused certificate.
    QVERIFY(server.start());
    QTemporaryDir data;
    Backend backend(_device, server.config_path(), data.path());
    // Registering is the first request of a new account, so the refusal shows here, as a failed
    // connection and not as an answer of the server.
    const QString error = QCoro::waitFor(
        backend.register_email(unique_email(), test_accounts::PASSWORD, unique_username("tls")));
    QCOMPARE(error, Backend::UNREACHABLE);
}

QTEST_MAIN(TestTls)
#include "test_tls.moc"
