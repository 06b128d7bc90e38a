#include "page_timing.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QWidget>
#include <algorithm>

#include "scenes/pages/page.h"

namespace page_timing {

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

void lay_out_and_paint(QWidget& window) {
    for (int level = 0; level < 6; ++level) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
    window.repaint();
}

void dispose() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

Load measure_load(Page& page, QWidget& window, const std::function<QCoro::Task<>()>& load) {
    QElapsedTimer clock;
    qint64 answered = 0;
    const auto connection =
        QObject::connect(&page, &Page::badge_changed, [&] { answered = clock.nsecsElapsed(); });
    clock.start();
    QCoro::waitFor(load());
    const qint64 built = clock.nsecsElapsed();
    lay_out_and_paint(window);
    const qint64 painted = clock.nsecsElapsed();
    dispose();
    const qint64 disposed = clock.nsecsElapsed();
    QObject::disconnect(connection);
    return {ms(disposed), ms(disposed - answered), ms(built - answered), ms(painted - built),
            ms(disposed - painted)};
}

}  // namespace page_timing
