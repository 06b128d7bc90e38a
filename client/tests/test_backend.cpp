// Sign-in, account, users and remote calls of Backend against a real tolvani-server.
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "log_capture.h"
#include "server_fixture.h"
#include "services/backend.h"
#include "signed_in_backend.h"
#include "test_accounts.h"
#include "test_device.h"

using test_accounts::PASSWORD;

namespace {

// Has to differ from PASSWORD: for the same existing account, the rows below expect this one to be
// refused and PASSWORD to be accepted.
const QString WRONG_PASSWORD = QStringLiteral("ganz-falsch-1");
// An unknown address and a wrong password share this text, so the message alone does not tell the
// user which of the two was wrong.
const QString WRONG_CREDENTIALS = QStringLiteral("E-Mail oder Passwort falsch.");

}  // namespace

// Drives Backend through its coroutines and waits for each with QCoro::waitFor, so a call has
// finished before its effects are checked. initTestCase starts the shared server and registers one
// account, whose e-mail and username later tests use to sign in or to collide with. Tests that
// need a loaded account take a SignedInBackend; the others build a Backend on a temporary data
// directory, where its session.cfg can be checked. How many requests went out is read from the
// captured log.
class TestBackend : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void server_settings_data();
    void server_settings();
    void missing_server_settings_are_logged();
    void sign_in_errors_data();
    void sign_in_errors();
    void failed_sign_in_keeps_the_session();
    void verify_password();
    void get_users_asks_once_per_id();
    void get_users_asks_at_most_100_per_request();
    void update_account();
    void failed_delete_account_changes_nothing();
    void logout_signs_out_at_the_server();
    void logout_without_session_makes_no_call();
    void remote_call_with_empty_answer();
    void name_of_data();
    void name_of();

  private:
    // Each call signs in a user of its own, so a test that needs two different users calls it
    // twice.
    SignedInBackend _signed_in() { return SignedInBackend(_device, _server.config_path()); }

    // Shared by the tests and expected to keep running; a test that has to stop a server starts
    // its own.
    ServerFixture _server;
    TestDevice _device;
    QString _email;
    QString _username;
};

// A skip or a failure in here keeps QTest from running the other tests, so they can rely on the
// server and the registered account.
void TestBackend::initTestCase() {
    if (!ServerFixture::built()) {
        QSKIP("tolvani-server is not built");
    }
    QVERIFY(_server.start());
    _email = unique_email();
    // The last five digits of the clock in milliseconds, without leading zeros: 1700000012345
    // gives "anna_12345", 1700000000042 gives "anna_42". The value comes round again after 100
    // seconds.
    _username = "anna_" + QString::number(QDateTime::currentMSecsSinceEpoch() % 100000);
    QTemporaryDir dir;
    Backend backend(_device, _server.config_path(), dir.path());
    // The sign-in calls answer with an error text, so an empty string means success.
    QCOMPARE(QCoro::waitFor(backend.register_email(_email, PASSWORD, _username)), QString());
}

void TestBackend::server_settings_data() {
    QTest::addColumn<bool>("development");
    QTest::addColumn<QString>("editor");  // "server": the real one; "closed": a closed port; "-": no section
    QTest::addColumn<QString>("server");
    QTest::addColumn<bool>("reachable");
    // Where both sections are written, one leads to the running server and the other to a closed
    // port. Success or UNREACHABLE therefore tells which section was used.
    QTest::newRow("release build ignores the editor section") << false << "server"
                                                              << "closed" << false;
    QTest::newRow("development build takes the editor section") << true << "server"
                                                                << "closed" << true;
    // With no editor section to take, a development build falls back to the server section.
    QTest::newRow("development build without editor section") << true << "-"
                                                              << "server" << true;
    // The first row with the ports swapped: it shows that a release build does connect through the
    // server section, so the failure there comes from the port.
    QTest::newRow("release build, server section") << false << "closed"
                                                   << "server" << true;
}

void TestBackend::server_settings() {
    QFETCH(bool, development);
    QFETCH(QString, editor);
    QFETCH(QString, server);
    QFETCH(bool, reachable);
    const auto section = [this](const QString& name, const QString& target) {
        // Any target other than "server" gets a port that was just found free, so nothing is
        // expected to answer on it.
        const int port = target == "server" ? _server.port() : ServerFixture::free_port();
        return QString("[%1]\nkey=defaultkey\nhost=127.0.0.1\nport=%2\n").arg(name).arg(port);
    };
    QTemporaryDir dir;
    QFile config(dir.filePath("server.cfg"));
    config.open(QIODevice::WriteOnly);
    config.write(
        (section("server", server) + (editor == "-" ? QString() : section("editor", editor))).toUtf8());
    // Closing flushes the buffered text to disk; Backend opens the file by its name and could
    // otherwise find it empty.
    config.close();
    TestDevice device;
    // Set on a local device before Backend is built from it, which leaves the shared _device
    // unchanged for the other tests.
    device.development_build = development;

    Backend backend(device, config.fileName(), dir.path());
    const QString error = QCoro::waitFor(backend.login_email(_email, PASSWORD));
    QCOMPARE(error, reachable ? QString() : Backend::UNREACHABLE);
}

void TestBackend::missing_server_settings_are_logged() {
    QTemporaryDir dir;
    // Must exist before the Backend, because the missing file is reported while that is being
    // constructed.
    const LogCapture log;
    Backend backend(_device, dir.filePath("server.cfg"), dir.path());
    QCOMPARE(log.count("server.cfg fehlt – server.example.cfg kopieren und den Server-Key eintragen."), 1);
}

void TestBackend::sign_in_errors_data() {
    QTest::addColumn<bool>("registering");
    QTest::addColumn<QString>("email");  // "known": the registered account's; "new": a fresh one
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("username");
    QTest::addColumn<bool>("reachable");
    QTest::addColumn<QString>("expected");  // "*": the service's own message

    const QString taken = "known-username";  // replaced by the registered username
    QTest::newRow("sign-in") << false << "known" << QString(PASSWORD) << "" << true << "";
    QTest::newRow("sign-in, no account (5)")
        << false << "new" << QString(PASSWORD) << "" << true << WRONG_CREDENTIALS;
    QTest::newRow("sign-in, wrong password (16)")
        << false << "known" << WRONG_PASSWORD << "" << true << WRONG_CREDENTIALS;
    // The password is wrong for the existing account, so registering cannot turn into a sign-in
    // and the user is told to sign in instead.
    QTest::newRow("register, e-mail has an account (16)")
        << true << "known" << WRONG_PASSWORD << "" << true
        << "Diese E-Mail-Adresse ist bereits registriert. Melde dich stattdessen an.";
    // Registering with the credentials of an existing account succeeds and leaves a session, just
    // as signing in would.
    QTest::newRow("register, e-mail and password of an account")
        << true << "known" << QString(PASSWORD) << "" << true << "";
    QTest::newRow("register, username taken (6)")
        << true << "new" << QString(PASSWORD) << taken << true << Backend::USERNAME_TAKEN;
    // The wording comes from the service, so the test only requires some text that is neither of
    // the client's messages for wrong credentials or a taken username.
    QTest::newRow("register, invalid username (3)")
        << true << "new" << QString(PASSWORD) << "A!" << true << "*";
    QTest::newRow("sign-in, unreachable (-1)")
        << false << "known" << QString(PASSWORD) << "" << false << Backend::UNREACHABLE;
    QTest::newRow("register, unreachable (-1)")
        << true << "new" << QString(PASSWORD) << "" << false << Backend::UNREACHABLE;
}

void TestBackend::sign_in_errors() {
    QFETCH(bool, registering);
    QFETCH(QString, email);
    QFETCH(QString, password);
    QFETCH(QString, username);
    QFETCH(bool, reachable);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    // An unreachable row gets its own configuration with a free port, so the shared server can
    // stay up.
    const QString config = reachable ? _server.config_path()
                                     : ServerFixture::write_config(dir.path(), ServerFixture::free_port());
    Backend backend(_device, config, dir.path());
    // A fresh address for each row that is not "known" keeps a registration in one row from
    // affecting another.
    const QString address = email == "known" ? _email : unique_email();
    const QString handle = username == "known-username" ? _username : username;

    const QString error = QCoro::waitFor(registering ? backend.register_email(address, password, handle)
                                                     : backend.login_email(address, password));
    if (expected == "*") {
        QVERIFY(!error.isEmpty());
        QVERIFY(error != WRONG_CREDENTIALS && error != Backend::USERNAME_TAKEN);
    } else {
        QCOMPARE(error, expected);
    }
    // The session in memory and session.cfg on disk go together: both exist after a success, and
    // neither after an error.
    QCOMPARE(backend.session().has_value(), error.isEmpty());
    QCOMPARE(QFile::exists(dir.filePath("session.cfg")), error.isEmpty());
    // Signing in alone does not fill me(); that takes a separate load_account().
    QVERIFY(!backend.me());
}

void TestBackend::failed_sign_in_keeps_the_session() {
    SignedInBackend signed_in = _signed_in();
    Backend& backend = *signed_in;
    const QString token = backend.session()->token;
    // A refused sign-in must not touch the session that is already open, neither its token nor the
    // loaded account.
    QCOMPARE(QCoro::waitFor(backend.login_email(_email, WRONG_PASSWORD)), WRONG_CREDENTIALS);
    QCOMPARE(backend.session()->token, token);
    QVERIFY(backend.me());
}

void TestBackend::verify_password() {
    SignedInBackend signed_in = _signed_in();
    Backend& backend = *signed_in;
    const QString refresh_token = backend.session()->refresh_token;

    QCOMPARE(QCoro::waitFor(backend.verify_password(WRONG_PASSWORD)), QString("Passwort falsch."));
    QCOMPARE(backend.session()->refresh_token, refresh_token);
    QCOMPARE(QCoro::waitFor(backend.verify_password(PASSWORD)), QString());
    // A correct password brings a new refresh token into the session, whereas the wrong one above
    // left the old token in place. A copy taken before the check is therefore outdated.
    QVERIFY(backend.session()->refresh_token != refresh_token);
    QVERIFY(backend.me());
}

void TestBackend::get_users_asks_once_per_id() {
    SignedInBackend other = _signed_in();
    const QString other_id = other->user_id();
    SignedInBackend signed_in = _signed_in();
    Backend& backend = *signed_in;
    // Started after both sign-ins, so their requests are not counted. The count adds up over the
    // whole test, which is why it has to stay at 1 below.
    const LogCapture log;
    const auto lookups = [&] { return log.count("sending GET /v1/users"); };

    // Three ids with one duplicate make two entries from one request. The unknown id is not left
    // out but gets a placeholder record that carries the id asked for.
    const auto first = QCoro::waitFor(backend.get_users({other_id, other_id, "no-such-user"}));
    QCOMPARE(lookups(), 1);
    QCOMPARE(first.size(), 2);
    QCOMPARE(first[other_id].username, other->me()->username);
    QCOMPARE(first["no-such-user"].display_name, Backend::DELETED_ACCOUNT_NAME);
    QCOMPARE(first["no-such-user"].id, QString("no-such-user"));

    QCOMPARE(QCoro::waitFor(backend.get_users({other_id, backend.user_id()})).size(), 2);
    QCOMPARE(lookups(), 1);  // both cached: the other user and the signed-in one
    QCoro::waitFor(backend.get_users({"no-such-user"}));
    QCOMPARE(lookups(), 1);  // the service's word that it is gone is cached too
    // An empty list is answered without asking the server.
    QVERIFY(QCoro::waitFor(backend.get_users({})).isEmpty());
    QCOMPARE(lookups(), 1);
}

void TestBackend::get_users_asks_at_most_100_per_request() {
    SignedInBackend other = _signed_in();
    SignedInBackend signed_in = _signed_in();
    QStringList ids;
    // 150 unknown ids and one real one make 151, which takes two requests: 100 and 51. The real
    // user is last, so finding it shows that the second answer is merged into the result.
    for (int i = 0; i < 150; ++i) {
        ids.append(QString("unknown-%1").arg(i));
    }
    ids.append(other->user_id());  // beyond the first hundred
    const LogCapture log;

    const auto found = QCoro::waitFor(signed_in->get_users(ids));
    QCOMPARE(log.count("sending GET /v1/users"), 2);
    QCOMPARE(found.size(), 151);
    QCOMPARE(found[other->user_id()].username, other->me()->username);
    QCOMPARE(found["unknown-0"].display_name, Backend::DELETED_ACCOUNT_NAME);
}

void TestBackend::update_account() {
    SignedInBackend signed_in = _signed_in();
    Backend& backend = *signed_in;
    // A copy, because the updates below change the account that me() points to.
    const UserRecord before = *backend.me();

    {
        // Nothing set still sends the update and reloads the account.
        const LogCapture log;
        QVERIFY(QCoro::waitFor(backend.update_account()).ok);
        QCOMPARE(log.count("sending PUT /v1/account"), 1);
        QCOMPARE(log.count("sending GET /v1/account"), 1);
        QCOMPARE(backend.me()->username, before.username);
    }

    // std::nullopt leaves a field as it is, so the username survives this call.
    QVERIFY(QCoro::waitFor(backend.update_account(std::nullopt, QString("Anna B."), QString("emoji:1"))).ok);
    QCOMPARE(backend.me()->display_name, QString("Anna B."));
    QCOMPARE(backend.me()->avatar_url, QString("emoji:1"));
    QCOMPARE(backend.me()->username, before.username);
    // An empty string is a value, unlike std::nullopt: it clears the avatar while the display name
    // stays.
    QVERIFY(QCoro::waitFor(backend.update_account(std::nullopt, std::nullopt, QString())).ok);
    QCOMPARE(backend.me()->avatar_url, QString());
    QCOMPARE(backend.me()->display_name, QString("Anna B."));

    // _username belongs to the account from initTestCase, so the server refuses it and the loaded
    // account keeps its old name.
    const CallResult taken = QCoro::waitFor(backend.update_account(_username));
    QCOMPARE(taken.error, Backend::USERNAME_TAKEN);
    QCOMPARE(backend.me()->username, before.username);
}

void TestBackend::failed_delete_account_changes_nothing() {
    // A server of its own, since it is stopped halfway and the later tests still need the shared
    // one.
    ServerFixture server;
    QVERIFY(server.start());
    QTemporaryDir dir;
    Backend backend(_device, server.config_path(), dir.path());
    QCOMPARE(QCoro::waitFor(backend.register_email(unique_email(), PASSWORD, {})), QString());
    QVERIFY(QCoro::waitFor(backend.load_account()).ok);
    const QString token = backend.session()->token;
    server.stop();

    // The account counts as deleted only once the server has confirmed it. Until then token,
    // loaded account and session.cfg stay, and no logout message is set.
    const CallResult result = QCoro::waitFor(backend.delete_account());
    QVERIFY(!result.ok);
    QCOMPARE(result.error, Backend::UNREACHABLE);
    QCOMPARE(backend.session()->token, token);
    QVERIFY(backend.me());
    QVERIFY(backend.logout_message().isEmpty());
    QVERIFY(QFile::exists(dir.filePath("session.cfg")));
}

void TestBackend::logout_signs_out_at_the_server() {
    QTemporaryDir dir, copy;
    test_accounts::register_stored(_server.config_path(), dir.path());
    // The copy has to be made before the logout, which removes session.cfg from the original
    // directory.
    test_accounts::copy_data_dir(dir.path(), copy.path());
    Backend backend(_device, _server.config_path(), dir.path());
    QVERIFY(QCoro::waitFor(backend.restore_session()));
    QVERIFY(QCoro::waitFor(backend.load_account()).ok);

    QCoro::waitFor(backend.logout());
    QVERIFY(!backend.session());
    QVERIFY(!backend.me());
    QVERIFY(backend.logout_message().isEmpty());
    QVERIFY(!QFile::exists(dir.filePath("session.cfg")));

    // The same tokens, kept elsewhere, no longer work.
    Backend kept(_device, _server.config_path(), copy.path());
    // Restoring still succeeds with signed-out tokens. Only the first request, load_account(),
    // finds them refused, and it then drops the session.
    QVERIFY(QCoro::waitFor(kept.restore_session()));
    QVERIFY(!QCoro::waitFor(kept.load_account()).ok);
    QVERIFY(!kept.session());
}

void TestBackend::logout_without_session_makes_no_call() {
    QTemporaryDir dir;
    Backend backend(_device, _server.config_path(), dir.path());
    const LogCapture log;
    QCoro::waitFor(backend.logout());
    // Matches any line that contains this text, not just one kind of request, so nothing at all
    // may be logged under it.
    QCOMPARE(log.count("tolvani.client"), 0);
    QVERIFY(!backend.session());
}

void TestBackend::remote_call_with_empty_answer() {
    SignedInBackend signed_in = _signed_in();
    const CallResult result = QCoro::waitFor(signed_in->call_rpc("unregister_push_token"));
    if (!result.ok) {
        QSKIP("the server has no remote call that answers nothing yet");
    }
    QVERIFY(!result.data);
}

void TestBackend::name_of_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("username");
    QTest::addColumn<QString>("display_name");
    QTest::addColumn<QString>("expected");
    // Without even an id there is no user to name, hence the question mark; the last row has an id
    // but no names and yields an empty string.
    QTest::newRow("empty record") << ""
                                  << ""
                                  << ""
                                  << "?";
    QTest::newRow("placeholder") << "u1"
                                 << ""
                                 << "Gelöschtes Konto"
                                 << "Gelöschtes Konto";
    QTest::newRow("no display name") << "u1"
                                     << "anna"
                                     << ""
                                     << "anna";
    // The display name wins over the username, which is used only when the display name is empty.
    QTest::newRow("display name") << "u1"
                                  << "anna"
                                  << "Anna"
                                  << "Anna";
    QTest::newRow("no names at all") << "u1"
                                     << ""
                                     << ""
                                     << "";
}

void TestBackend::name_of() {
    QFETCH(QString, id);
    QFETCH(QString, username);
    QFETCH(QString, display_name);
    QFETCH(QString, expected);
    QCOMPARE(Backend::name_of({.id = id, .username = username, .display_name = display_name}), expected);
}

// Runs without a GUI but still with an application object, whose event loop the awaited network
// calls need.
QTEST_GUILESS_MAIN(TestBackend)
#include "test_backend.moc"
