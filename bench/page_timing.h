#pragma once

#include <QCoroTask>
#include <QList>
#include <QtGlobal>
#include <functional>

class Page;
class QWidget;

// Timing a tab page's long list, counted from the moment its last answer has arrived: the first
// screenful painted, then the whole list built (every row shown) and painted, and the longest turn
// of the event loop in between, which is how long input could have waited. Also the heap a row takes.
namespace page_timing {

double ms(qint64 nanoseconds);
double median(QList<double> values);
double maximum(const QList<double>& values);
// Layout requests are posted a level at a time: all of them, untimed.
void lay_out();
// What the next frame paints: only the parts marked for painting.
void paint_what_changed();
// A row of figures against their target.
void print_runs(const char* what, const QList<double>& runs, double target);
// Layout requests are posted a level at a time; then one synchronous paint, as the next frame makes.
void lay_out_and_paint(QWidget& window);
// What the end of the frame deletes, such as the list before.
void dispose();

struct Load {
    double first_painted_ms = 0;
    double whole_built_ms = 0;
    double whole_painted_ms = 0;
    double longest_turn_ms = 0;
    double disposal_ms = 0;
};

using LoadRun = std::function<QCoro::Task<>()>;

// The page raises badge_changed right after its last answer, before it rebuilds its list.
Load measure_load(Page& page, QWidget& window, const LoadRun& load);
// Each load's figures, then the medians and worst cases against the targets.
void print_loads(const char* what, const QList<Load>& loads, double target_first_ms, double target_whole_ms);
// Loads the page once more, then takes its list away and prints the heap that it held per row.
void print_bytes_per_row(Page& page, QWidget& window, const LoadRun& load);

}  // namespace page_timing
