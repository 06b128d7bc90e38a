// Four-in-a-row page figures on this machine for a match late in the game, played through the API
// on a tolvani-server of its own: a board built, laid out and painted anew with 36 discs, the whole
// page painted, and the frames of a disc's fall.
#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVariantAnimation>
#include <algorithm>
#include <cstdio>

#include "page_timing.h"
#include "scenes/app_window.h"
#include "scenes/games/connect_four/board_column.h"
#include "scenes/games/connect_four/connect_four_board.h"
#include "scenes/games/connect_four/disc_colours.h"
#include "scenes/main/app_shell.h"
#include "scenes/pages/page.h"
#include "server_fixture.h"
#include "services/match_calls.h"
#include "services/services.h"
#include "test_accounts.h"
#include "test_device.h"
#include "test_users.h"
#include "ui/app_look.h"

namespace {

// 36 drops without four in a line, which leave the creator on turn.
const QList<int> LATE_GAME = {6, 4, 6, 2, 3, 0, 0, 2, 1, 6, 6, 2, 4, 6, 4, 5, 3, 6,
                              1, 5, 1, 3, 0, 5, 2, 1, 2, 0, 2, 3, 5, 4, 1, 1, 4, 3};
constexpr int BOARDS = 41;
constexpr int PAGES = 41;
constexpr int FRAMES = 201;
constexpr int WAIT_MS = 20000;
constexpr double TARGET_BOARD_MS = 16;
constexpr double TARGET_FRAME_MS = 16;

using page_timing::lay_out;
using page_timing::maximum;
using page_timing::median;
using page_timing::ms;
using page_timing::paint_what_changed;
using page_timing::print_runs;

// A board made, given the record's view, laid out and painted with what holds it, then deleted untimed.
double new_board(QWidget* host, const QJsonObject& view, const QHash<QString, QColor>& colours) {
    QElapsedTimer clock;
    clock.start();
    auto* board = new ConnectFourBoard(host);
    board->set_view(view, colours);
    board->set_playable(true);
    board->show();
    lay_out();
    // Drawn as the frame would draw it, also where the platform has no screen to draw on.
    host->grab();
    const double taken = ms(clock.nsecsElapsed());
    delete board;
    QCoreApplication::processEvents();
    return taken;
}

double whole_window(QWidget& window) {
    QElapsedTimer clock;
    clock.start();
    window.grab();
    return ms(clock.nsecsElapsed());
}

// One tick of the fall, at a time step through its course, and what it changed painted.
double fall_frame(QVariantAnimation* fall, int at_ms) {
    QElapsedTimer clock;
    clock.start();
    fall->setCurrentTime(at_ms);
    paint_what_changed();
    const double taken = ms(clock.nsecsElapsed());
    QCoreApplication::processEvents();
    return taken;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ServerFixture server;
    if (!server.start()) {
        return 1;
    }
    TestDevice device;
    QTemporaryDir dir;
    test_accounts::register_stored(server.config_path(), dir.path());
    Services services(device, server.config_path(), dir.path(), &AppLook::apply);
    Backend& me = services.backend();
    QCoro::waitFor(me.load_account());
    test_users::User anna(server.config_path(), "Anna");
    test_users::befriend(me, anna.backend());
    const QString match_id = test_users::create_match(me, {anna.id()}, "connect_four");
    std::printf("Playing %lld drops of a match through the API ...\n",
                static_cast<long long>(LATE_GAME.size()));
    std::fflush(stdout);
    QJsonObject match = test_users::call(me, MatchCalls::GET_MATCH, {{MatchCalls::MATCH_ID, match_id}});
    for (qsizetype i = 0; i < LATE_GAME.size(); ++i) {
        match = test_users::move(i % 2 == 0 ? me : anna.backend(), match,
                                 {{"type", "drop"}, {"column", LATE_GAME[i]}});
    }

    QSignalSpy connected(&me, &Backend::socket_connected);
    AppWindow window;
    auto* shell = new AppShell;
    window.show_screen(shell);
    window.resize(720, 1280);
    window.show();
    connected.wait(WAIT_MS);
    shell->open_match(match_id, "connect_four");
    QWidget* page = shell->stack().last();
    auto* board = page->findChild<ConnectFourBoard*>();
    const bool loaded = QTest::qWaitFor(
        [&] {
            const QList<BoardColumn*> columns = board->findChildren<BoardColumn*>();
            return std::any_of(columns.begin(), columns.end(),
                               [](BoardColumn* column) { return column->isEnabled(); });
        },
        WAIT_MS);
    if (!loaded) {
        return 1;
    }
    lay_out();
    window.repaint();

    const QJsonObject view = match.value("view").toObject();
    const QHash<QString, QColor> colours = DiscColours::of({me.user_id(), anna.id()}, {});
    QList<double> boards, pages, frames;
    for (int run = 0; run < BOARDS; ++run) {
        boards.append(new_board(board->parentWidget(), view, colours));
    }
    for (int run = 0; run < PAGES; ++run) {
        pages.append(whole_window(window));
    }
    // Column 7 has a free cell left for the whole fall.
    auto* fall = board->findChild<QVariantAnimation*>();
    board->start_drop(6, colours.value(me.user_id()));
    fall->pause();
    for (int run = 0; run < FRAMES; ++run) {
        frames.append(fall_frame(fall, (run * 16) % ConnectFourBoard::DROP_MS));
    }
    board->stop_drop();
    std::printf("Vier gewinnt page, %lld discs on the board:\n", static_cast<long long>(LATE_GAME.size()));
    print_runs("board built, laid out and painted", boards, TARGET_BOARD_MS);
    print_runs("whole window painted", pages, TARGET_BOARD_MS);
    print_runs("falling disc frame", frames, TARGET_FRAME_MS);
    return 0;
}
