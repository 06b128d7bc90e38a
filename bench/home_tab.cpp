// Home tab figures on this machine with 200 active matches, 100 chats and 50 finished matches
// served by a tolvani-server of its own: from the last answer to the first screenful and to the
// whole list painted, a tab switch, and the heap a row takes.
#include <QApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <cstdio>

#include "page_timing.h"
#include "scenes/app_window.h"
#include "scenes/main/app_shell.h"
#include "scenes/pages/home_page.h"
#include "server_fixture.h"
#include "services/services.h"
#include "test_accounts.h"
#include "test_device.h"
#include "test_users.h"
#include "ui/app_look.h"

namespace {

using page_timing::lay_out_and_paint;
using page_timing::LoadRun;

// The title given to print_loads() in main() spells these counts out (150 + 50 = 200 active), so a
// change here has to be made there too.
constexpr int ACTIVE_MINE = 150;
constexpr int ACTIVE_WAITING = 50;
constexpr int CHATS = 100;
constexpr int FINISHED = 50;
constexpr int LOADS = 9;
constexpr int SWITCHES = 21;
constexpr int WAIT_MS = 20000;
constexpr double TARGET_FIRST_MS = 50;
constexpr double TARGET_WHOLE_MS = 150;
constexpr double TARGET_FRAME_MS = 16;

void populate(Backend& me, const QString& server_cfg) {
    test_users::User rival(server_cfg, "Rival");
    test_users::befriend(me, rival.backend());
    for (int i = 0; i < ACTIVE_MINE; ++i) {
        test_users::create_match(me, {});
    }
    for (int i = 0; i < ACTIVE_WAITING; ++i) {
        test_users::create_match(rival.backend(), {me.user_id()});
    }
    // A finished match is one created and cancelled at once, so no moves have to be played for it.
    for (int i = 0; i < FINISHED; ++i) {
        test_users::cancel_match(me, test_users::create_match(me, {}));
    }
    // Each chat needs a user of its own: Freund0 to Freund99 befriend the account and send it one
    // message each.
    for (int i = 0; i < CHATS; ++i) {
        test_users::User other(server_cfg, QString("Freund%1").arg(i));
        test_users::befriend(other.backend(), me);
        test_users::send_messages(other.backend(), me.user_id(), {"Noch eine Runde?"});
    }
}

// The clock covers the switch and one layout and paint. The reload that follows a switch to Home
// is waited for by the caller, outside this figure.
double measure_switch(AppShell& shell, QWidget& window, int tab) {
    QElapsedTimer clock;
    clock.start();
    shell.show_tab(tab);
    lay_out_and_paint(window);
    return page_timing::ms(clock.nsecsElapsed());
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
    // Declared before Services, so that the folder is deleted only after Services is gone.
    QTemporaryDir dir;
    test_accounts::register_stored(server.config_path(), dir.path());
    Services services(device, server.config_path(), dir.path(), &AppLook::apply);
    // The account has to be loaded before populate(), which acts through this backend and asks it
    // for its user_id().
    QCoro::waitFor(services.backend().load_account());
    std::printf("Filling the server: %d active matches, %d chats, %d finished matches ...\n",
                ACTIVE_MINE + ACTIVE_WAITING, CHATS, FINISHED);
    std::fflush(stdout);
    // The server is filled before the window and its pages exist, so none of them has to follow
    // the changes.
    populate(services.backend(), server.config_path());

    QSignalSpy connected(&services.backend(), &Backend::socket_connected);
    AppWindow window;
    auto* shell = new AppShell;
    window.show_screen(shell);
    window.resize(720, 1280);
    window.show();
    auto& home = *qobject_cast<HomePage*>(shell->tab_pages()[AppShell::TAB_HOME]);
    connected.wait(WAIT_MS);
    // One refresh runs to its end untimed, so that the first measured load is not the page's
    // first.
    QCoro::waitFor(home.refresh());

    const LoadRun load = [&home] { return home.refresh(); };
    QList<page_timing::Load> loads;
    for (int run = 0; run < LOADS; ++run) {
        loads.append(page_timing::measure_load(home, window, load));
    }
    QList<double> to_games, to_home;
    for (int run = 0; run < SWITCHES; ++run) {
        to_games.append(measure_switch(*shell, window, AppShell::TAB_GAMES));
        QSignalSpy reloaded(&home, &Page::badge_changed);
        to_home.append(measure_switch(*shell, window, AppShell::TAB_HOME));
        // badge_changed is taken as the sign that Home has reloaded. Waiting for it, painting and
        // disposing of the old widgets here keeps that work out of the next pass's switch to
        // Games.
        reloaded.wait(WAIT_MS);
        lay_out_and_paint(window);
        page_timing::dispose();
    }

    page_timing::print_loads("Home tab, 200 active matches, 100 chats, 50 finished", loads, TARGET_FIRST_MS,
                             TARGET_WHOLE_MS);
    // Judges the worst frame and not the median: one switch of 17 ms among 21 prints MISSED even
    // if the median is 3 ms.
    const auto verdict = [](const QList<double>& frames) {
        return page_timing::maximum(frames) <= TARGET_FRAME_MS ? "ok" : "MISSED";
    };
    std::printf("Tab switch with layout and paint, median / worst of %d (target %.0f ms for every frame):\n",
                SWITCHES, TARGET_FRAME_MS);
    std::printf("  Start -> Spiele            %7.1f / %.1f ms %s\n", page_timing::median(to_games),
                page_timing::maximum(to_games), verdict(to_games));
    std::printf("  Spiele -> Start            %7.1f / %.1f ms %s\n", page_timing::median(to_home),
                page_timing::maximum(to_home), verdict(to_home));
    page_timing::print_bytes_per_row(home, window, load);
    return 0;
}
