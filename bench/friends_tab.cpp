// Friends tab figures on this machine with 1,000 friends (as many as the server lists) served by a
// tolvani-server of its own: from the last answer to the first screenful and to the whole list
// painted, and the heap a row takes.
#include <QApplication>
#include <cstdio>

#include "page_timing.h"
#include "scenes/main/app_shell.h"
#include "scenes/pages/friends_page.h"
#include "server_fixture.h"
#include "signed_in_app.h"
#include "test_users.h"

namespace {

constexpr int FRIENDS = 1000;
constexpr int DEFAULT_LOADS = 7;
constexpr double TARGET_FIRST_MS = 50;
constexpr double TARGET_WHOLE_MS = 200;

void populate(Backend& me, const QString& server_cfg) {
    for (int i = 0; i < FRIENDS; ++i) {
        test_users::User other(server_cfg, QString("Freund%1").arg(i));
        test_users::befriend(me, other.backend());
    }
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // A kit that builds every row at once takes seconds a load, so fewer loads may be asked for.
    const int load_count = argc > 1 ? qMax(1, QString(argv[1]).toInt()) : DEFAULT_LOADS;
    // Befriending a thousand users takes more writes at once than a user's share allows.
    ServerFixture server{{"--writes-per-minute-per-user", "100000"}};
    if (!server.start()) {
        return 1;
    }
    SignedInApp signed_in(server.config_path());
    std::printf("Filling the server: %d friends ...\n", FRIENDS);
    std::fflush(stdout);
    populate(signed_in.backend(), server.config_path());
    AppShell& shell = *signed_in.shell();
    shell.show_tab(AppShell::TAB_FRIENDS);
    auto& friends = *qobject_cast<FriendsPage*>(shell.tab_pages()[AppShell::TAB_FRIENDS]);
    const page_timing::LoadRun load = [&friends] { return friends.refresh(); };
    page_timing::measure_load(friends, signed_in.window(), load);

    QList<page_timing::Load> loads;
    for (int run = 0; run < load_count; ++run) {
        loads.append(page_timing::measure_load(friends, signed_in.window(), load));
    }
    page_timing::print_loads("Friends tab, 1,000 friends", loads, TARGET_FIRST_MS, TARGET_WHOLE_MS);
    page_timing::print_bytes_per_row(friends, signed_in.window(), load);
    return 0;
}
