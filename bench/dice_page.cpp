// Dice page figures on this machine for a four-player match late in the game, played through the
// API on a tolvani-server of its own: rendering the whole page, rendering the tray after a die is
// tapped, and the frames of the roll animation.
#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdio>

#include "page_timing.h"
#include "scenes/app_window.h"
#include "scenes/games/dice/dice_game.h"
#include "scenes/games/dice/dice_sheet.h"
#include "scenes/games/dice/dice_tray.h"
#include "scenes/games/dice/die_button.h"
#include "scenes/games/dice/sheet_row.h"
#include "scenes/main/app_shell.h"
#include "server_fixture.h"
#include "services/match_calls.h"
#include "services/services.h"
#include "test_accounts.h"
#include "test_device.h"
#include "test_users.h"
#include "ui/app_look.h"

namespace {

constexpr int ROUNDS_PLAYED = 11;
constexpr int SHOWS = 41;
constexpr int TRAYS = 101;
constexpr int FRAMES = 201;
constexpr int WAIT_MS = 20000;
constexpr double TARGET_SHOW_MS = 16;
constexpr double TARGET_TRAY_MS = 4;
constexpr double TARGET_FRAME_MS = 16;

using page_timing::lay_out;
using page_timing::maximum;
using page_timing::median;
using page_timing::ms;
using page_timing::paint_what_changed;
using page_timing::print_runs;

// The rest of what the event loop does between two frames, untimed: events that pile up otherwise
// make every later widget's destruction search a longer queue.
void end_of_frame() {
    QCoreApplication::processEvents();
}

}  // namespace

// Drives the page as a user does, through its parts: each pick of a row renders the whole page, a
// tap on a die the tray.
class DiceBench {
  public:
    explicit DiceBench(DiceGamePage& page)
        : _sheet(*page.findChild<DiceSheet*>()), _tray(*page.findChild<DiceTray*>()) {}

    // Until the record with the roll has been rendered.
    bool wait_for_roll() {
        return QTest::qWaitFor([this] { return _tray.score_button()->isVisible(); }, WAIT_MS);
    }

    // Two rows to pick in turn, so that a pick never taps the selected row, which would score it.
    bool find_rows_to_pick() {
        for (SheetRow* row : _sheet.rows()) {
            if (row->selectable()) {
                _keys.append(row->key());
            }
        }
        return _keys.size() >= 2;
    }

    // The frame after a pick: the page built anew, laid out, what changed painted, and the sheet
    // before it deleted as the frame ends.
    struct Show {
        double total;
        double building;
        double layout;
        double painting;
        double deleting;
    };

    Show show(int run) {
        SheetRow* row = _sheet.row(_keys[run % 2]);
        QElapsedTimer clock;
        clock.start();
        row->click();
        const qint64 built = clock.nsecsElapsed();
        lay_out();
        const qint64 laid_out = clock.nsecsElapsed();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        const qint64 painted = clock.nsecsElapsed();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const qint64 done = clock.nsecsElapsed();
        end_of_frame();
        return {ms(done), ms(built), ms(laid_out - built), ms(painted - laid_out), ms(done - painted)};
    }

    double tap_die(int die) {
        QAbstractButton* button = _tray.dice()[die];
        QElapsedTimer clock;
        clock.start();
        button->click();
        paint_what_changed();
        const double taken = ms(clock.nsecsElapsed());
        end_of_frame();
        return taken;
    }

    // One tick of the animation: new faces and tilts for the unheld dice, and those dice painted.
    double animation_frame(const DiceBoard::Holds& hold) {
        QElapsedTimer clock;
        clock.start();
        _tray.tumble(hold);
        paint_what_changed();
        const double taken = ms(clock.nsecsElapsed());
        end_of_frame();
        return taken;
    }

  private:
    DiceSheet& _sheet;
    DiceTray& _tray;
    QStringList _keys;
};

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
    test_users::User ben(server.config_path(), "Ben");
    test_users::User cem(server.config_path(), "Cem");
    QList<Backend*> players{&me, &anna.backend(), &ben.backend(), &cem.backend()};
    for (Backend* other : players.mid(1)) {
        test_users::befriend(me, *other);
    }
    const QString match_id = test_users::create_match(me, {anna.id(), ben.id(), cem.id()});
    std::printf("Playing %d rounds of a four-player match through the API ...\n", ROUNDS_PLAYED);
    std::fflush(stdout);
    for (int round = 0; round < ROUNDS_PLAYED; ++round) {
        for (Backend* player : players) {
            test_users::play_turn(*player, match_id);
        }
    }
    const QJsonObject match = test_users::call(me, MatchCalls::GET_MATCH, {{MatchCalls::MATCH_ID, match_id}});
    test_users::call(
        me, MatchCalls::SUBMIT_MOVE,
        {{MatchCalls::MATCH_ID, match_id},
         {MatchCalls::EXPECTED_MOVE_COUNT, match.value("moveCount")},
         {MatchCalls::MOVE,
          QJsonObject{{"type", "roll"}, {"hold", QJsonArray{false, false, false, false, false}}}}});

    QSignalSpy connected(&me, &Backend::socket_connected);
    AppWindow window;
    auto* shell = new AppShell;
    window.show_screen(shell);
    window.resize(720, 1280);
    window.show();
    connected.wait(WAIT_MS);
    shell->open_match(match_id, "dice");
    auto* page = qobject_cast<DiceGamePage*>(shell->stack().last());
    DiceBench bench(*page);
    if (!bench.wait_for_roll() || !bench.find_rows_to_pick()) {
        return 1;
    }
    lay_out();
    window.repaint();

    QList<double> shows, building, layout, painting, deleting, trays, frames;
    for (int run = 0; run < SHOWS; ++run) {
        const DiceBench::Show show = bench.show(run);
        shows.append(show.total);
        building.append(show.building);
        layout.append(show.layout);
        painting.append(show.painting);
        deleting.append(show.deleting);
    }
    for (int run = 0; run < TRAYS; ++run) {
        trays.append(bench.tap_die(run % DiceBoard::DICE));
    }
    const DiceBoard::Holds hold{true, false, true, false, false};
    for (int run = 0; run < FRAMES; ++run) {
        frames.append(bench.animation_frame(hold));
    }
    std::printf("Dice page, four players in round %d, with a roll's preview on the sheet:\n",
                ROUNDS_PLAYED + 1);
    print_runs("_show (build, layout, paint)", shows, TARGET_SHOW_MS);
    std::printf(
        "    of which building %.2f, layout %.2f, painting %.2f, deleting the old sheet %.2f ms"
        " (medians)\n",
        median(building), median(layout), median(painting), median(deleting));
    // The first tap of a run draws the held look and the next info text for the first time.
    std::printf("  %-34s %6.2f ms  (target %.0f ms) %s\n", "_show_tray, the run's first die tap",
                trays.first(), TARGET_TRAY_MS, trays.first() <= TARGET_TRAY_MS ? "ok" : "MISSED");
    print_runs("_show_tray, every later die tap", trays.mid(1), TARGET_TRAY_MS);
    print_runs("roll animation frame", frames, TARGET_FRAME_MS);
    return 0;
}
