#pragma once

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <optional>

// PEM files a server speaks TLS with, and the authority that the app's server.cfg tells it to trust.
struct FixtureTls {
    QString certificate;
    QString key;
    QString authority;
};

// A tolvani-server of its own on a free loopback port with a temporary database, stopped when the
// fixture goes. Writes a server.cfg for the app that points at it.
class ServerFixture {
  public:
    // Extra flags, e.g. short token lifetimes. With `tls` the server speaks HTTPS and WSS only, and
    // server.cfg names https.
    explicit ServerFixture(QStringList flags = {}, std::optional<FixtureTls> tls = {});
    ~ServerFixture();

    static bool built();
    // Starts the server and waits until it serves; false (with a warning) when it does not. After
    // stop it starts again on the same port and data, so the app's settings and tokens still fit.
    bool start();
    // Stops the server: later calls find no answer until it starts again.
    void stop();
    bool running() const { return _process.state() != QProcess::NotRunning; }
    int port() const { return _port; }
    // A server.cfg for this server.
    QString config_path() const { return _dir.filePath("server.cfg"); }
    // The server's SQLite database, once it has started.
    QString database_path() const { return _dir.filePath("data/tolvani.db"); }

    static int free_port();
    // A server.cfg in dir that points at the given port (a closed one, for "unreachable"); with an
    // authority, over https trusting it.
    static QString write_config(const QString& dir, int port, const QString& authority = {});

  private:
    QStringList _flags;
    std::optional<FixtureTls> _tls;
    QTemporaryDir _dir;
    QProcess _process;
    int _port = 0;
};

// A fresh e-mail address for each call within a test run.
QString unique_email();
