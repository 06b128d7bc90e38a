/*
 * Drives widgets with synthetic mouse and touch input and judges how they are drawn. Input helpers
 * translate a point from the widget's coordinates to those of its top-level window and send the
 * event there. For looks, picture() renders a widget into an image, which compare_look() checks
 * pixel by pixel against a stored one, or pixels_of() searches for one colour. AppServices
 * supplies the services on a temporary folder that lasts as long as they do.
 */
#include "kit_support.h"

#include <QDir>
#include <QImage>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include "server_fixture.h"
#include "ui/app_look.h"

namespace kit_support {

namespace {

constexpr int DRAG_STEPS = 8;
// A channel that moves by more than this is a changed pixel, not a shade of anti-aliasing.
constexpr int SHADE_TOLERANCE = 40;
// Anti-aliased edges may differ here and there; a changed colour, text or position covers far more.
constexpr double CHANGED_SHARE_LIMIT = 0.0005;

// The largest single difference counts, not the sum: three channels that are each off by 30 stay
// at 30, within the tolerance of 40, while one channel off by 50 exceeds it.
int channel_distance(QRgb a, QRgb b) {
    return qMax(qMax(qAbs(qRed(a) - qRed(b)), qAbs(qGreen(a) - qGreen(b))),
                qMax(qAbs(qBlue(a) - qBlue(b)), qAbs(qAlpha(a) - qAlpha(b))));
}

// The handle exists only once the top-level window has been created natively, so a widget must be
// shown before it is tapped or dragged.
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
    _services = std::make_unique<Services>(_device, config, _dir.path(), &AppLook::apply);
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
        // Multiplying before dividing keeps the path even and makes the last move land exactly on
        // `to`: over 100 pixels the first step is at 13, the fourth at 50, the eighth at 100.
        QTest::mouseMove(window, on_window(widget, from + (to - from) * step / DRAG_STEPS));
    }
    QTest::mouseRelease(window, Qt::LeftButton, {}, on_window(widget, to));
}

void touch_drag(QWidget* widget, QPoint from, QPoint to) {
    // One touch device serves all calls, and touch id 0 runs through press, moves and release, so
    // Qt sees a single finger. Each statement sends its own event when its temporary sequence is
    // destroyed.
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
    // Without DrawWindowBackground, areas the widget does not paint keep the transparent fill.
    widget->render(&image, {}, {}, QWidget::DrawChildren);
    return image;
}

QString compare_look(const QImage& drawn, const QString& name, const QString& out_dir) {
    QDir().mkpath(out_dir);
    const QImage actual = drawn.convertToFormat(QImage::Format_ARGB32);
    actual.save(QDir(out_dir).filePath(name));
    const QImage expected = QImage(QDir(LOOKS_DIR).filePath(name)).convertToFormat(QImage::Format_ARGB32);
    if (expected.isNull()) {
        return "no committed look " + name;
    }
    // The loop below reads both images at the same coordinates, so their sizes must agree first.
    if (expected.size() != actual.size()) {
        return QString("%1 is %2x%3, the committed look %4x%5")
            .arg(name)
            .arg(actual.width())
            .arg(actual.height())
            .arg(expected.width())
            .arg(expected.height());
    }
    QImage changes(actual.size(), QImage::Format_ARGB32);
    changes.fill(Qt::white);
    qint64 changed = 0;
    for (int y = 0; y < actual.height(); ++y) {
        for (int x = 0; x < actual.width(); ++x) {
            if (channel_distance(actual.pixel(x, y), expected.pixel(x, y)) > SHADE_TOLERANCE) {
                changes.setPixel(x, y, qRgb(255, 0, 0));
                ++changed;
            }
        }
    }
    changes.save(QDir(out_dir).filePath("changes_" + name));
    const double share = double(changed) / (qint64(actual.width()) * actual.height());
    // At 200x100 pixels the limit allows 10 changed pixels; the 11th makes the share 0.00055 and
    // fails.
    if (share > CHANGED_SHARE_LIMIT) {
        return QString("%1: %2 pixels differ from the committed look").arg(name).arg(changed);
    }
    return {};
}

// rgb() ignores alpha, so a half-transparent red counts as red, and transparent ground counts as
// black.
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
