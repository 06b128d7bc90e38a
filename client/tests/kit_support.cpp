#include "kit_support.h"

#include <QImage>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include "server_fixture.h"

namespace kit_support {

namespace {

constexpr int DRAG_STEPS = 8;

QWindow* window_of(QWidget* widget) {
    return widget->window()->windowHandle();
}

QPoint on_window(QWidget* widget, QPoint at) {
    return widget->mapTo(widget->window(), at);
}

}  // namespace

AppServices::AppServices(const QString& server_cfg) {
    const QString config = server_cfg.isEmpty()
                               ? ServerFixture::write_config(_dir.path(), ServerFixture::free_port())
                               : server_cfg;
    _services = std::make_unique<Services>(_device, config, _dir.path());
}

void AppServices::set_dark(bool dark) {
    _services->settings().set_appearance(dark ? "dark" : "light");
}

void tap(QWidget* widget, QPoint at) {
    QTest::mouseClick(window_of(widget), Qt::LeftButton, {}, on_window(widget, at));
}

void tap(QWidget* widget) {
    tap(widget, widget->rect().center());
}

void drag(QWidget* widget, QPoint from, QPoint to) {
    QWindow* window = window_of(widget);
    QTest::mousePress(window, Qt::LeftButton, {}, on_window(widget, from));
    for (int step = 1; step <= DRAG_STEPS; ++step) {
        QTest::mouseMove(window, on_window(widget, from + (to - from) * step / DRAG_STEPS));
    }
    QTest::mouseRelease(window, Qt::LeftButton, {}, on_window(widget, to));
}

void touch_drag(QWidget* widget, QPoint from, QPoint to) {
    static QPointingDevice* const finger = QTest::createTouchDevice();
    QWindow* window = window_of(widget);
    QTest::touchEvent(window, finger).press(0, on_window(widget, from), window);
    for (int step = 1; step <= DRAG_STEPS; ++step) {
        QTest::touchEvent(window, finger)
            .move(0, on_window(widget, from + (to - from) * step / DRAG_STEPS), window);
    }
    QTest::touchEvent(window, finger).release(0, on_window(widget, to), window);
}

QImage picture(QWidget* widget) {
    QImage image(widget->size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    widget->render(&image, {}, {}, QWidget::DrawChildren);
    return image;
}

int pixels_of(const QImage& image, const QColor& colour) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            count += image.pixelColor(x, y).rgb() == colour.rgb() ? 1 : 0;
        }
    }
    return count;
}

}  // namespace kit_support
