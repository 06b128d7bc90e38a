/*
 * Runs the server binary as a child process and writes the settings that lead the app to it. The
 * first start() picks a port and writes server.cfg; later starts reuse both along with the data
 * folder. TLS files become extra server flags, and their authority goes into server.cfg.
 */
#include "server_fixture.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QTcpServer>
#include <QUuid>

namespace {

constexpr int START_TIMEOUT_MS = 15000;
const QString SERVER_PATH = QStringLiteral(TOLVANI_SERVER_PATH);

}  // namespace

ServerFixture::ServerFixture(QStringList flags, std::optional<FixtureTls> tls)
    : _flags(std::move(flags)), _tls(std::move(tls)) {
    if (_tls) {
        _flags += {"--tls-cert", _tls->certificate, "--tls-key", _tls->key};
    }
}

ServerFixture::~ServerFixture() {
    stop();
}

// Waiting after the kill lets the process release its port and database before start() uses them
// again.
void ServerFixture::stop() {
    _process.kill();
    _process.waitForFinished();
}

bool ServerFixture::built() {
    return !SERVER_PATH.isEmpty() && QFile::exists(SERVER_PATH);
}

int ServerFixture::free_port() {
    QTcpServer probe;
    // Port 0 lets the system choose. The probe closes on return, so nothing holds the port
    // afterwards.
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

QString ServerFixture::write_config(const QString& dir, int port, const QString& authority) {
    const QString path = QDir(dir).filePath("server.cfg");
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    QString settings = QString("[server]\nkey=defaultkey\nhost=127.0.0.1\nport=%1\n").arg(port);
    settings += authority.isEmpty() ? "scheme=http\n" : "scheme=https\nca-file=" + authority + "\n";
    file.write(settings.toUtf8());
    return path;
}

bool ServerFixture::start() {
    // Zero marks a fixture that has never started; keeping the port afterwards leaves the written
    // server.cfg valid.
    if (_port == 0) {
        _port = free_port();
        write_config(_dir.path(), _port, _tls ? _tls->authority : QString());
    }
    _process.setProcessChannelMode(QProcess::MergedChannels);
    // Tests sign in and register far more often than people do.
    _process.start(SERVER_PATH,
                   QStringList{"--listen", "127.0.0.1", "--port", QString::number(_port), "--data-dir",
                               _dir.filePath("data"), "--sign-in-attempts-per-address", "100000",
                               "--sign-in-attempts-per-email", "100000", "--registrations-per-address",
                               "100000", "--registrations-per-node", "100000"} +
                       _flags);
    QByteArray output;
    const QDeadlineTimer deadline(START_TIMEOUT_MS);
    // Output may arrive in pieces, so it is gathered until the phrase is complete. Passing the
    // remaining time caps the whole wait at 15 seconds rather than each read, and a process that
    // exits early ends the loop too.
    while (!output.contains("listening on") && _process.waitForReadyRead(deadline.remainingTime())) {
        output += _process.readAll();
    }
    if (!output.contains("listening on")) {
        qWarning("tolvani-server did not start: %s", output.constData());
        return false;
    }
    return true;
}

QString unique_email() {
    return QString("user-%1@example.org").arg(QUuid::createUuid().toString(QUuid::Id128).left(16));
}
