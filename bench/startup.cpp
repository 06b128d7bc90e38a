// Start-up figures of the app against a minimal Qt Widgets program, on this machine, in one run:
// from process start to the sign-in form on screen, to the main screen with a stored session, and
// resident memory at that moment. Starts its own tolvani-server on a free loopback port.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

#include "platform/credential_store.h"
#include "platform/game_client.h"
#include "testing/server_process.h"

namespace {

constexpr int RUNS = 11;
constexpr int WAIT_MS = 20000;
constexpr double TARGET_RATIO = 1.5;
constexpr double TARGET_FORM_MS = 300;
constexpr double TARGET_RESIDENT_MIB = 80;

struct Run {
    double ms = 0;
    double resident_mib = 0;
};

struct Figures {
    QString name;
    QList<Run> runs;

    double median_ms() const {
        return median([](const Run& run) { return run.ms; });
    }
    double median_mib() const {
        return median([](const Run& run) { return run.resident_mib; });
    }
    double min_ms() const {
        return std::min_element(runs.begin(), runs.end(), [](auto& a, auto& b) { return a.ms < b.ms; })->ms;
    }

  private:
    template <typename Value>
    double median(Value value) const {
        QList<double> values;
        for (const Run& run : runs) {
            values.append(value(run));
        }
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    }
};

// Runs the program until it reports "<expected> <KiB>", timed from the start of the process.
Run timed(const QString& program, const QStringList& arguments, const QString& expected) {
    QProcess process;
    QElapsedTimer clock;
    clock.start();
    process.start(program, arguments);
    QByteArray line;
    while (!line.contains('\n') && process.waitForReadyRead(WAIT_MS)) {
        line += process.readAllStandardOutput();
    }
    const double ms = clock.nsecsElapsed() / 1e6;
    process.waitForFinished(WAIT_MS);
    const QStringList words = QString::fromLatin1(line).split(' ');
    if (words.size() != 2 || words[0] != expected) {
        qFatal("%s reported '%s' instead of '%s': %s", qPrintable(program), line.constData(),
               qPrintable(expected), process.readAllStandardError().constData());
    }
    return {ms, words[1].toDouble() / 1024};
}

// A signed-in session stored where the app will look for it.
void store_session(const ServerConfig& config, const QString& data_dir) {
    GameClient client(config);
    const auto signed_in =
        QCoro::waitFor(client.authenticate_email("bench@example.org", "bench-passwort", std::nullopt, true));
    if (!signed_in.ok()) {
        qFatal("registration failed: %s", qPrintable(signed_in.error->message));
    }
    const CredentialStore store(data_dir, true);
    QCoro::waitFor(store.ready());
    store.save({signed_in.value.token, signed_in.value.refresh_token});
}

void print(const Figures& figures, const Figures& yardstick) {
    std::printf("%-34s median %6.1f ms  min %6.1f ms  %4.2f x minimal  resident %5.1f MiB\n",
                qPrintable(figures.name), figures.median_ms(), figures.min_ms(),
                figures.median_ms() / yardstick.median_ms(), figures.median_mib());
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    tolvani::testing::ServerProcess server(dir.filePath("server").toStdString(), {"--listen", "127.0.0.1"});
    const int port = server.port();
    const ServerConfig config{"defaultkey", "127.0.0.1", port, "http"};
    const QString server_cfg = dir.filePath("server.cfg");
    QFile cfg(server_cfg);
    cfg.open(QIODevice::WriteOnly);
    cfg.write(QString("[server]\nkey=defaultkey\nhost=127.0.0.1\nport=%1\n").arg(port).toUtf8());
    cfg.close();
    const QString stored = dir.filePath("stored");
    store_session(config, stored);

    Figures minimal{"minimal window shown"};
    Figures form{"app: sign-in form shown"};
    Figures main_screen{"app: main screen, stored session"};
    // The first round only warms the file cache.
    for (int round = 0; round <= RUNS; ++round) {
        const QString empty = dir.filePath(QString("empty-%1").arg(round));
        const Run a = timed(MINIMAL_WINDOW_PATH, {}, "shown");
        const Run b = timed(APP_START_PATH, {server_cfg, empty}, "form");
        const Run c = timed(APP_START_PATH, {server_cfg, stored}, "main");
        if (round > 0) {
            minimal.runs.append(a);
            form.runs.append(b);
            main_screen.runs.append(c);
        }
    }
    server.stop();

    std::printf(
        "start-up, %d runs each, platform %s\n", RUNS,
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") ? "default" : qPrintable(qgetenv("QT_QPA_PLATFORM")));
    for (const Figures* figures : {&minimal, &form, &main_screen}) {
        print(*figures, minimal);
    }
    const bool met = form.median_ms() <= TARGET_RATIO * minimal.median_ms() &&
                     form.median_ms() <= TARGET_FORM_MS && form.median_mib() <= TARGET_RESIDENT_MIB &&
                     main_screen.median_mib() <= TARGET_RESIDENT_MIB;
    std::printf("targets (form at most %.1f x minimal and %.0f ms, at most %.0f MiB resident): %s\n",
                TARGET_RATIO, TARGET_FORM_MS, TARGET_RESIDENT_MIB, met ? "met" : "NOT met");
    return 0;
}
