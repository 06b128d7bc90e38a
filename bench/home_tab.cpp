// Home tab figures on this machine with 200 active matches, 100 chats and 50 finished matches
// served by a tolvani-server of its own: from on_shown to the rebuilt and painted list, the share of
// it spent after the last answer building widgets, and a tab switch.
#include <QApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

#include "scenes/app_window.h"
#include "scenes/main/app_shell.h"
#include "scenes/pages/home_page.h"
#include "server_fixture.h"
#include "services/services.h"
#include "test_accounts.h"
#include "test_device.h"
#include "test_users.h"

namespace {

constexpr int ACTIVE_MINE = 150;
constexpr int ACTIVE_WAITING = 50;
constexpr int CHATS = 100;
constexpr int FINISHED = 50;
constexpr int LOADS = 9;
constexpr int SWITCHES = 21;
constexpr int WAIT_MS = 20000;
constexpr double TARGET_AFTER_ANSWER_MS = 150;
constexpr double TARGET_SWITCH_MS = 16;

double ms(qint64 nanoseconds) {
    return nanoseconds / 1e6;
}

double median(QList<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double maximum(const QList<double>& values) {
    return *std::max_element(values.begin(), values.end());
}

// Layout requests are posted a level at a time; then one synchronous paint, as the next frame makes.
void lay_out_and_paint(QWidget& window) {
    for (int level = 0; level < 6; ++level) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
    window.repaint();
}

// What the end of the frame deletes, such as the list before.
void dispose() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void populate(Backend& me, const QString& server_cfg) {
    test_users::User rival(server_cfg, "Rival");
    test_users::befriend(me, rival.backend());
    for (int i = 0; i < ACTIVE_MINE; ++i) {
        test_users::create_match(me, {});
    }
    for (int i = 0; i < ACTIVE_WAITING; ++i) {
        test_users::create_match(rival.backend(), {me.user_id()});
    }
    for (int i = 0; i < FINISHED; ++i) {
        test_users::cancel_match(me, test_users::create_match(me, {}));
    }
    for (int i = 0; i < CHATS; ++i) {
        test_users::User other(server_cfg, QString("Freund%1").arg(i));
        test_users::befriend(other.backend(), me);
        test_users::send_messages(other.backend(), me.user_id(), {"Noch eine Runde?"});
    }
}

struct Load {
    double total_ms;
    double after_answers_ms;
    double building_ms;
    double layout_paint_ms;
    double disposal_ms;
};

// badge_changed comes right after the last answer, before the list is emptied and rebuilt.
Load measure_load(HomePage& home, QWidget& window) {
    QElapsedTimer clock;
    qint64 answered = 0;
    const auto connection =
        QObject::connect(&home, &Page::badge_changed, [&] { answered = clock.nsecsElapsed(); });
    clock.start();
    QCoro::waitFor(home.refresh());
    const qint64 built = clock.nsecsElapsed();
    lay_out_and_paint(window);
    const qint64 painted = clock.nsecsElapsed();
    dispose();
    const qint64 disposed = clock.nsecsElapsed();
    QObject::disconnect(connection);
    return {ms(disposed), ms(disposed - answered), ms(built - answered), ms(painted - built),
            ms(disposed - painted)};
}

double measure_switch(AppShell& shell, QWidget& window, int tab) {
    QElapsedTimer clock;
    clock.start();
    shell.show_tab(tab);
    lay_out_and_paint(window);
    return ms(clock.nsecsElapsed());
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Filling the account takes more writes at once than a user's share allows.
    ServerFixture server{{"--writes-per-minute-per-user", "100000"}};
    if (!server.start()) {
        return 1;
    }
    TestDevice device;
    QTemporaryDir dir;
    test_accounts::register_stored(server.config_path(), dir.path());
    Services services(device, server.config_path(), dir.path());
    QCoro::waitFor(services.backend().load_account());
    std::printf("Filling the server: %d active matches, %d chats, %d finished matches ...\n",
                ACTIVE_MINE + ACTIVE_WAITING, CHATS, FINISHED);
    std::fflush(stdout);
    populate(services.backend(), server.config_path());

    QSignalSpy connected(&services.backend(), &Backend::socket_connected);
    AppWindow window;
    auto* shell = new AppShell;
    window.show_screen(shell);
    window.resize(720, 1280);
    window.show();
    auto& home = *qobject_cast<HomePage*>(shell->tab_pages()[AppShell::TAB_HOME]);
    connected.wait(WAIT_MS);
    QCoro::waitFor(home.refresh());

    QList<double> totals, after_answers, building, layout_paint, disposal;
    for (int run = 0; run < LOADS; ++run) {
        const Load load = measure_load(home, window);
        totals.append(load.total_ms);
        after_answers.append(load.after_answers_ms);
        building.append(load.building_ms);
        layout_paint.append(load.layout_paint_ms);
        disposal.append(load.disposal_ms);
    }
    QList<double> to_games, to_home;
    for (int run = 0; run < SWITCHES; ++run) {
        to_games.append(measure_switch(*shell, window, AppShell::TAB_GAMES));
        QSignalSpy reloaded(&home, &Page::badge_changed);
        to_home.append(measure_switch(*shell, window, AppShell::TAB_HOME));
        reloaded.wait(WAIT_MS);
        lay_out_and_paint(window);
        dispose();
    }

    std::printf("Home tab load, median of %d (from on_shown to the painted list):\n", LOADS);
    std::printf("  total                      %7.1f ms\n", median(totals));
    std::printf("  after the last answer      %7.1f ms  (target %.0f ms) %s\n", median(after_answers),
                TARGET_AFTER_ANSWER_MS, median(after_answers) <= TARGET_AFTER_ANSWER_MS ? "ok" : "MISSED");
    std::printf("  building widgets           %7.1f ms  (%.0f %% of the total)\n", median(building),
                100 * median(building) / median(totals));
    std::printf("  layout and paint           %7.1f ms\n", median(layout_paint));
    std::printf("  deleting the list before   %7.1f ms\n", median(disposal));
    std::printf("Tab switch with layout and paint, median / max of %d (target %.0f ms):\n", SWITCHES,
                TARGET_SWITCH_MS);
    std::printf("  Start -> Spiele            %7.1f / %.1f ms %s\n", median(to_games), maximum(to_games),
                median(to_games) <= TARGET_SWITCH_MS ? "ok" : "MISSED");
    std::printf("  Spiele -> Start            %7.1f / %.1f ms %s\n", median(to_home), maximum(to_home),
                median(to_home) <= TARGET_SWITCH_MS ? "ok" : "MISSED");
    return 0;
}
