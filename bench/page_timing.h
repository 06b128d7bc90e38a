#pragma once

#include <QCoroTask>
#include <QList>
#include <QtGlobal>
#include <functional>

class Page;
class QWidget;

// Timing a tab page's load: figures in milliseconds and the steps of a frame.
namespace page_timing {

double ms(qint64 nanoseconds);
double median(QList<double> values);
double maximum(const QList<double>& values);
// Layout requests are posted a level at a time; then one synchronous paint, as the next frame makes.
void lay_out_and_paint(QWidget& window);
// What the end of the frame deletes, such as the list before.
void dispose();

// One load of a tab page, in milliseconds from its start to the painted list.
struct Load {
    double total_ms;
    double after_answers_ms;
    double building_ms;
    double layout_paint_ms;
    double disposal_ms;
};

// The page raises badge_changed right after its last answer, before it rebuilds its list.
Load measure_load(Page& page, QWidget& window, const std::function<QCoro::Task<>()>& load);

}  // namespace page_timing
