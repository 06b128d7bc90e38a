// Signs a new account up and in through the app's Backend against the server that the app's own
// server.cfg names, found where the installed app finds it. scripts/package_test.sh runs it against
// the installed packages; it is no CTest test, since it needs a server that the test set up.
#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTextStream>

#include "platform/server_config_location.h"
#include "server_fixture.h"
#include "services/backend.h"
#include "test_accounts.h"
#include "test_device.h"

namespace {

// Prints the settings file it read; 0 once the new account has signed out, in again and loaded.
int sign_in(const QString& server_cfg) {
    QTextStream out(stdout);
    out << "server.cfg: " << server_cfg << Qt::endl;
    TestDevice device;
    const QTemporaryDir data_dir;
    const QString email = unique_email();
    Backend backend(device, server_cfg, data_dir.path());
    QString error = QCoro::waitFor(backend.register_email(email, test_accounts::PASSWORD, {}));
    if (error.isEmpty()) {
        QCoro::waitFor(backend.logout());
        error = QCoro::waitFor(backend.login_email(email, test_accounts::PASSWORD));
    }
    if (error.isEmpty() && !QCoro::waitFor(backend.load_account()).ok) {
        error = "the account did not load";
    }
    if (!error.isEmpty()) {
        out << "sign-in failed: " << error << Qt::endl;
        return 1;
    }
    out << "signed in as " << backend.me()->username << Qt::endl;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("Tolvani");
    return sign_in(server_config_location(QCoreApplication::applicationDirPath()));
}
