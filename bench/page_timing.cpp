/*
 * Measures how long a page takes to load and show its list, by sending and processing Qt's posted
 * events by hand between clock readings. measure_load takes its readings from one clock and
 * subtracts the moment of the last badge_changed. The print functions reduce such figures to a
 * median and a worst case and compare them with targets. print_bytes_per_row uses measure_load to
 * put a list in place, then compares the heap before and after deleting it.
 */
#include "page_timing.h"

#include <malloc.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QScrollArea>
#include <QWidget>
#include <algorithm>
#include <cstdio>

#include "scenes/pages/page.h"
#include "ui/list_column.h"
#include "ui/row.h"

namespace page_timing {

namespace {

// A row still to come: not shown itself, though everything around it is, or not built yet by a
// list that builds its rows as it shows them. Rows of a list that has been replaced sit in a hidden
// container and do not count.
bool has_pending_rows(QWidget& page) {
    // The lists are asked first, since a row that has not been built yet cannot be found among the
    // page's children.
    const QList<ListColumn*> lists = page.findChildren<ListColumn*>();
    if (std::any_of(lists.begin(), lists.end(), [](ListColumn* list) { return list->is_building(); })) {
        return true;
    }
    const QList<Row*> rows = page.findChildren<Row*>();
    // isHidden is the row's own state, while isVisibleTo asks whether its container would show if
    // the page did, so the result does not depend on the page itself being on screen.
    return std::any_of(rows.begin(), rows.end(), [&page](Row* row) {
        return row->isHidden() && row->parentWidget()->isVisibleTo(&page);
    });
}

int shown_rows(QWidget& page) {
    const QList<Row*> rows = page.findChildren<Row*>();
    return int(
        std::count_if(rows.begin(), rows.end(), [&page](Row* row) { return row->isVisibleTo(&page); }));
}

// Counts the bytes in allocated blocks, not resident memory, so the difference between two
// readings is what was freed in between.
qint64 heap_in_use() {
    malloc_trim(0);
    return qint64(mallinfo2().uordblks);
}

}  // namespace

double ms(qint64 nanoseconds) {
    return nanoseconds / 1e6;
}

// Takes a copy, so that sorting leaves the caller's order alone. An even count gives the upper of
// the two middle values: 1, 2, 3, 4 gives 3. The list must not be empty, and the same holds for
// maximum.
double median(QList<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double maximum(const QList<double>& values) {
    return *std::max_element(values.begin(), values.end());
}

void lay_out() {
    for (int level = 0; level < 6; ++level) {
        // A null receiver with an event type delivers that type to every object and leaves other
        // posted events, such as paints, in the queue.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
}

void paint_what_changed() {
    lay_out();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
}

// Passes outright only if the slowest run meets the target. With a target of 16, runs of 10, 12
// and 20 have median 12 and maximum 20, which prints "median ok, max MISSED".
void print_runs(const char* what, const QList<double>& runs, double target) {
    std::printf(
        "  %-38s median %6.2f ms, max %6.2f ms  (target %.0f ms) %s\n", what, median(runs), maximum(runs),
        target,
        maximum(runs) <= target ? "ok" : (median(runs) <= target ? "median ok, max MISSED" : "MISSED"));
}

void lay_out_and_paint(QWidget& window) {
    for (int level = 0; level < 8; ++level) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
    window.repaint();
}

void dispose() {
    // Deferred deletions have to be asked for by type here, as processEvents can leave them
    // waiting for control to return to an outer event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

Load measure_load(Page& page, QWidget& window, const LoadRun& load) {
    QElapsedTimer clock;
    qint64 answered = 0;
    // Each signal overwrites the time, so the last one before the load finishes counts. If none
    // comes, `answered` stays 0 and the figures run from the start of the load.
    const auto connection =
        QObject::connect(&page, &Page::badge_changed, [&] { answered = clock.nsecsElapsed(); });
    clock.start();
    QCoro::waitFor(load());
    QObject::disconnect(connection);
    lay_out_and_paint(window);
    const qint64 first_painted = clock.nsecsElapsed();
    qint64 longest_turn = 0;
    // Each pass is one turn of the event loop, in which the page can show or build more rows. The
    // loop ends only once no row is pending.
    while (has_pending_rows(page)) {
        const qint64 turn_start = clock.nsecsElapsed();
        QCoreApplication::processEvents();
        longest_turn = std::max(longest_turn, clock.nsecsElapsed() - turn_start);
    }
    const qint64 whole_built = clock.nsecsElapsed();
    lay_out_and_paint(window);
    const qint64 whole_painted = clock.nsecsElapsed();
    dispose();
    const qint64 disposed = clock.nsecsElapsed();
    // An answer at 40 ms and a first paint at 65 ms give 25 ms. The disposal is counted from the
    // end of the last paint, so it is not part of the painted figures.
    return {ms(first_painted - answered), ms(whole_built - answered), ms(whole_painted - answered),
            ms(longest_turn), ms(disposed - whole_painted)};
}

void print_loads(const char* what, const QList<Load>& loads, double target_first_ms, double target_whole_ms) {
    QList<double> first, built, painted, turns, disposal;
    std::printf("%s, %lld loads, from the last answer (ms):\n", what, qlonglong(loads.size()));
    std::printf("  %-6s %14s %12s %14s %13s %10s\n", "load", "first painted", "whole built", "whole painted",
                "longest turn", "disposal");
    for (qsizetype index = 0; index < loads.size(); ++index) {
        const Load& load = loads[index];
        std::printf("  %-6lld %14.1f %12.1f %14.1f %13.1f %10.1f\n", qlonglong(index + 1),
                    load.first_painted_ms, load.whole_built_ms, load.whole_painted_ms, load.longest_turn_ms,
                    load.disposal_ms);
        first.append(load.first_painted_ms);
        built.append(load.whole_built_ms);
        painted.append(load.whole_painted_ms);
        turns.append(load.longest_turn_ms);
        disposal.append(load.disposal_ms);
    }
    // Only the medians are judged here; the worst cases are printed without a verdict, unlike in
    // print_runs.
    const auto verdict = [](double value, double target) { return value <= target ? "ok" : "MISSED"; };
    std::printf("  median %14.1f %12.1f %14.1f %13.1f %10.1f\n", median(first), median(built),
                median(painted), median(turns), median(disposal));
    std::printf("  worst  %14.1f %12.1f %14.1f %13.1f %10.1f\n", maximum(first), maximum(built),
                maximum(painted), maximum(turns), maximum(disposal));
    std::printf("  first screenful painted, median %.1f ms (target %.0f ms) %s\n", median(first),
                target_first_ms, verdict(median(first), target_first_ms));
    std::printf("  whole list painted, median %.1f ms (target %.0f ms) %s\n", median(painted),
                target_whole_ms, verdict(median(painted), target_whole_ms));
}

void print_bytes_per_row(Page& page, QWidget& window, const LoadRun& load) {
    // Run for its effect, not its figures: it leaves the whole list built and has already disposed
    // of the list before, which would otherwise distort the first heap reading.
    measure_load(page, window, load);
    const int rows = shown_rows(page);
    const qint64 with_list = heap_in_use();
    // takeWidget hands ownership to the caller, so the delete frees the list with its rows. They
    // must be counted before this.
    delete page.findChild<QScrollArea*>()->takeWidget();
    dispose();
    const qint64 without_list = heap_in_use();
    const qint64 list_bytes = with_list - without_list;
    std::printf("Memory: %d rows, %.0f bytes per row (%.1f MiB in all)\n", rows, double(list_bytes) / rows,
                list_bytes / 1048576.0);
}

}  // namespace page_timing
