// Chat page figures on this machine against a tolvani-server of its own: opening a chat with 50
// stored messages, from the history's answer to the painted list, and adding one live message from
// the moment it arrives to the painted list.
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>

#include "platform/realtime_socket.h"
#include "scenes/app_window.h"
#include "scenes/main/app_shell.h"
#include "scenes/pages/page.h"
#include "scenes/pages/placeholder_page.h"
#include "server_fixture.h"
#include "services/services.h"
#include "test_accounts.h"
#include "test_device.h"
#include "test_users.h"
#include "ui/app_look.h"

namespace {

constexpr int STORED = 50;
constexpr int OPENS = 9;
constexpr int LIVE = 21;
constexpr int WAIT_MS = 20000;
constexpr double TARGET_OPEN_MS = 60;
constexpr double TARGET_LIVE_MS = 8;

QElapsedTimer clock_;
qint64 history_answered = 0;
QtMessageHandler previous_handler = nullptr;

double ms(qint64 nanoseconds) {
    return nanoseconds / 1e6;
}

double median(QList<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The client logs each answer as it arrives, before anything reads it: the history's line is the
// moment its answer is there.
void stamp_history_answer(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (QByteArray(context.category) == "tolvani.client") {
        if (message.contains("/messages")) {
            history_answered = clock_.nsecsElapsed();
        }
        return;
    }
    if (previous_handler) {
        previous_handler(type, context, message);
    }
}

// The frame that shows what was added: the page's end-of-frame steps (width limits, then the
// scroll to the end two turns later), layout a level at a time, one synchronous paint.
void finish_frame(QWidget& window) {
    for (int turn = 0; turn < 2; ++turn) {
        QCoreApplication::processEvents();
    }
    for (int level = 0; level < 6; ++level) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
    window.repaint();
}

void print_runs(const char* what, const QList<double>& runs, double target) {
    std::printf("%s, every run (ms):", what);
    for (const double run : runs) {
        std::printf(" %.1f", run);
    }
    std::printf("\n  median %.1f ms, max %.1f ms (target %.0f ms) %s\n", median(runs),
                *std::max_element(runs.begin(), runs.end()), target,
                median(runs) <= target ? "ok" : "MISSED");
}

void store_conversation(Backend& me, test_users::User& partner) {
    for (int i = 1; i <= STORED; ++i) {
        Backend& from = i % 2 ? partner.backend() : me;
        const QString to = i % 2 ? me.user_id() : partner.id();
        test_users::send_messages(from, to, {QString("Nachricht %1: noch eine Runde heute Abend?").arg(i)});
    }
}

double measure_open(AppShell& shell, QWidget& window, const UserRecord& partner) {
    history_answered = 0;
    shell.open_chat(partner);
    auto* input = shell.stack().last()->findChild<QLineEdit*>();
    while (input->isReadOnly()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    finish_frame(window);
    return ms(clock_.nsecsElapsed() - history_answered);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ServerFixture server({"--chat-messages-per-minute", "1000"});
    if (!server.start()) {
        return 1;
    }
    TestDevice device;
    QTemporaryDir dir;
    test_accounts::register_stored(server.config_path(), dir.path());
    Services services(device, server.config_path(), dir.path(), &AppLook::apply);
    Backend& me = services.backend();
    QCoro::waitFor(me.load_account());
    test_users::User partner(server.config_path(), "Anna");
    test_users::befriend(me, partner.backend());
    store_conversation(me, partner);
    const UserRecord partner_record{.id = partner.id(), .username = "anna", .display_name = "Anna"};
    const QString channel = QCoro::waitFor(partner.backend().join_direct_chat(me.user_id())).channel_id;

    // Before any chat page connects, so that it runs first.
    qint64 arrived = 0;
    QObject::connect(&me, &Backend::chat_message_received, [&] { arrived = clock_.nsecsElapsed(); });

    QSignalSpy connected(&me, &Backend::socket_connected);
    AppWindow window;
    // Plain tab pages: the home tab would reload on every chat notification, inside the figures.
    auto* shell = new AppShell(
        [](int tab) { return new PlaceholderPage(AppShell::TABS[tab].label, PlaceholderPage::Kind::Tab); });
    window.show_screen(shell);
    window.resize(720, 1280);
    window.show();
    connected.wait(WAIT_MS);
    clock_.start();
    previous_handler = qInstallMessageHandler(stamp_history_answer);

    QList<double> opens;
    for (int run = 0; run < OPENS; ++run) {
        opens.append(measure_open(*shell, window, partner_record));
        if (run < OPENS - 1) {
            shell->pop();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    // After the page's own handler, as the last of the message's steps.
    QList<double> live;
    bool shown = false;
    QObject::connect(&me, &Backend::chat_message_received, shell, [&] {
        QTimer::singleShot(0, [&] {
            finish_frame(window);
            live.append(ms(clock_.nsecsElapsed() - arrived));
            shown = true;
        });
    });
    for (int run = 0; run < LIVE; ++run) {
        shown = false;
        QCoro::waitFor(partner.backend().send_chat_message(channel, QString("Live %1").arg(run)));
        while (!shown) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
    }
    qInstallMessageHandler(previous_handler);

    std::printf("Chat page with %d stored messages, window 720 x 1280:\n", STORED);
    print_runs("Open: history answer to painted list", opens, TARGET_OPEN_MS);
    print_runs("Live message: arrival to painted list", live, TARGET_LIVE_MS);
    return 0;
}
