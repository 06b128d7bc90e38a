#pragma once

#include <QList>
#include <QtGlobal>
#include <functional>

class QWidget;

// Timing and memory of a page's long list, counted from the moment its last answer has arrived: the
// first screenful painted, then the whole list built (every row shown) and painted, and the longest
// turn of the event loop in between, which is how long input could have waited.
namespace list_timing {

struct Load {
    double first_painted_ms = 0;
    double whole_built_ms = 0;
    double whole_painted_ms = 0;
    double longest_turn_ms = 0;
    double disposal_ms = 0;
};

// Starts a load and returns once the page has begun to show its new list; calls `answered` when
// the last answer arrives.
using LoadRun = std::function<void(const std::function<void()>& answered)>;

double ms(qint64 nanoseconds);
double median(QList<double> values);
double maximum(const QList<double>& values);

// Layout requests are posted a level at a time; then one synchronous paint, as the next frame makes.
void lay_out_and_paint(QWidget& window);
// What the end of the frame deletes, such as the list before.
void dispose();

Load measure(QWidget& window, QWidget& page, const LoadRun& load);
int row_count(QWidget& page);

// Heap bytes in use, as malloc counts them.
qint64 heap_in_use();

// Each load's figures, then the medians and worst cases against the targets.
void print(const char* what, const QList<Load>& loads, double target_first_ms, double target_whole_ms);

}  // namespace list_timing
