// Friends tab figures on this machine with 200 friends, 30 received and 20 sent requests served by a
// tolvani-server of its own: from on_shown to the rebuilt and painted list, and the part of it after
// the answer spent building widgets, laying out and painting, and deleting the list before.
#include <QApplication>
#include <cstdio>

#include "page_timing.h"
#include "scenes/main/app_shell.h"
#include "scenes/pages/friends_page.h"
#include "server_fixture.h"
#include "signed_in_app.h"
#include "test_users.h"

using page_timing::dispose;
using page_timing::lay_out_and_paint;
using page_timing::Load;
using page_timing::measure_load;
using page_timing::median;

namespace {

constexpr int FRIENDS = 200;
constexpr int RECEIVED = 30;
constexpr int SENT = 20;
constexpr int LOADS = 7;

void populate(Backend& me, const QString& server_cfg) {
    for (int i = 0; i < FRIENDS + RECEIVED + SENT; ++i) {
        test_users::User other(server_cfg, QString("Freund%1").arg(i));
        if (i < FRIENDS) {
            test_users::befriend(me, other.backend());
        } else if (i < FRIENDS + RECEIVED) {
            test_users::send_request(other.backend(), me);
        } else {
            test_users::send_request(me, other.backend());
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ServerFixture server;
    if (!server.start()) {
        return 1;
    }
    SignedInApp signed_in(server.config_path());
    std::printf("Filling the server: %d friends, %d received and %d sent requests ...\n", FRIENDS, RECEIVED,
                SENT);
    std::fflush(stdout);
    populate(signed_in.backend(), server.config_path());
    AppShell& shell = *signed_in.shell();
    shell.show_tab(AppShell::TAB_FRIENDS);
    auto& friends = *qobject_cast<FriendsPage*>(shell.tab_pages()[AppShell::TAB_FRIENDS]);
    QCoro::waitFor(friends.refresh());
    lay_out_and_paint(signed_in.window());
    dispose();

    QList<double> totals, after_answer, building, layout_paint, disposal;
    std::printf("Friends tab loads (from on_shown to the painted list), ms:\n");
    std::printf("  %8s %14s %10s %14s %10s\n", "total", "after answer", "building", "layout+paint",
                "deleting");
    for (int run = 0; run < LOADS; ++run) {
        const Load load = measure_load(friends, signed_in.window(), [&] { return friends.refresh(); });
        std::printf("  %8.1f %14.1f %10.1f %14.1f %10.1f\n", load.total_ms, load.after_answers_ms,
                    load.building_ms, load.layout_paint_ms, load.disposal_ms);
        totals.append(load.total_ms);
        after_answer.append(load.after_answers_ms);
        building.append(load.building_ms);
        layout_paint.append(load.layout_paint_ms);
        disposal.append(load.disposal_ms);
    }
    std::printf("  median %6.1f %14.1f %10.1f %14.1f %10.1f\n", median(totals), median(after_answer),
                median(building), median(layout_paint), median(disposal));
    return 0;
}
